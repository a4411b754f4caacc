// Expected: Keyword not supported
PROGRAM Demo
VAR_GLOBAL
    a : INT
END_VAR
END_PROGRAM
