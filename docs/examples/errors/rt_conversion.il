// Expected: Runtime error: CR value out of range of type BYTE
PROGRAM Demo
VAR
    count : INT
    small : BYTE
END_VAR
    LD 300
    ST count
    LD count
    INT_TO_BYTE
    ST small
END_PROGRAM
