// Expected: Unknown identifier
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD b
    ST a
END_PROGRAM
