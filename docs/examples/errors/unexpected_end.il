// Expected: Unexpected end of file
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD 1
    ST a
