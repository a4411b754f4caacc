// Expected: Unexpected end of file
PROGRAM Demo
VAR
    a : BOOL
END_VAR
END_PROGRAM
