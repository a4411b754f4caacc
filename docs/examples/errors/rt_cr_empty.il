// Expected: Runtime error: CR empty
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    ST a
END_PROGRAM
