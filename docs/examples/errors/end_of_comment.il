// Expected: '*)' (end of comment) expected
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD TRUE  (* no end
    ST a
END_PROGRAM
