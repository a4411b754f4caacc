// Expected: POU already defined
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD TRUE
    ST a
END_PROGRAM
