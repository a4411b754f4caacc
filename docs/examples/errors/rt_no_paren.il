// Expected: Runtime error: No corresponding "(" found
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD TRUE
    JMP inside
    AND( a
inside:
    )
    ST a
END_PROGRAM
