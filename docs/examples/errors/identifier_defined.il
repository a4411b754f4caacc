// Expected: Identifier already defined
PROGRAM Demo
VAR
    a : INT
    A : BOOL
END_VAR
END_PROGRAM
