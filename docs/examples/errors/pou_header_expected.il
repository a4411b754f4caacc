// Expected: PROGRAM, FUNCTION or FUNCTION_BLOCK expected
VAR
    a : INT
END_VAR
