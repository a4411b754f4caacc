// Expected: Invalid identifier
PROGRAM Demo
VAR
    1st : BOOL
END_VAR
    LD TRUE
END_PROGRAM
