// Expected: End of line expected
PROGRAM Demo
VAR
    a : BOOL
    b : BOOL
END_VAR
    LD a b
END_PROGRAM
