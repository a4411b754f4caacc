// Expected: VAR_IN_OUT is allowed in a FUNCTION_BLOCK or FUNCTION: a PROGRAM has no caller to bind it
PROGRAM Demo
VAR_IN_OUT
    level : INT;
END_VAR
    LD level
END_PROGRAM
