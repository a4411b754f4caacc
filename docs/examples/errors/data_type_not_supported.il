// Expected: Data type not supported
PROGRAM Demo
VAR
    x : LINT
END_VAR
END_PROGRAM
