// Expected: ',' expected
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD 1
    Sum3 2 3
    ST a
END_PROGRAM
