// Expected: Invalid identifier
PROGRAM Demo
VAR
    in : BOOL
END_VAR
    LD in
END_PROGRAM
