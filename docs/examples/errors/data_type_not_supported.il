// Expected: Data type not supported
PROGRAM Demo
VAR
    x : REAL
END_VAR
END_PROGRAM
