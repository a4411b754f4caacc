// Expected: Only allowed in a FUNCTION_BLOCK
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD TRUE
    ST a
END_FUNCTION_BLOCK
