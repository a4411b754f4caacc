// Expected: Modifier "(" not allowed with LD
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD( a
END_PROGRAM
