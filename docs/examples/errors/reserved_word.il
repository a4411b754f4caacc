// Expected: 'LINT' is a reserved word and cannot name a variable
PROGRAM Demo
VAR
    LINT : INT;
END_VAR
    LD 1
END_PROGRAM
