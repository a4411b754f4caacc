// Expected: Unknown type identifier
PROGRAM Demo
VAR
    a : INTEGER
END_VAR
END_PROGRAM
