// Expected: Error in expression
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD INT#TRUE
    ST a
END_PROGRAM
