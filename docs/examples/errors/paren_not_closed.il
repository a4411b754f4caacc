// Expected: '(' without a matching ')'
PROGRAM Demo
VAR
    a, b : BOOL
END_VAR
    LD a
    AND( b
    ST a
END_PROGRAM
