// Expected: Runtime error: No corresponding "(" found
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD TRUE
    )
    ST a
END_PROGRAM
