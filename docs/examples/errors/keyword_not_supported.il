// Expected: Keyword not supported
PROGRAM Demo
VAR
    a : INT
END_VAR
    IF a
END_PROGRAM
