// Expected: Runtime error: Operand literal out of range
PROGRAM Demo
VAR
    count : INT
END_VAR
    LD count
    ADD 40000
    ST count
END_PROGRAM
