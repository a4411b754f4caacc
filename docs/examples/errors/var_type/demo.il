// Expected: VAR-type not allowed in this POU
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD 1
    Twice
    ST a
END_PROGRAM
