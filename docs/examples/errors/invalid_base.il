// Expected: Invalid arithmetic base
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD 8#17
    ST a
END_PROGRAM
