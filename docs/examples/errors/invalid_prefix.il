// Expected: Invalid literal prefix
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD X#5
    ST a
END_PROGRAM
