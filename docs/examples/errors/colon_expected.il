// Expected: ':' expected
PROGRAM Demo
VAR
    a INT
END_VAR
END_PROGRAM
