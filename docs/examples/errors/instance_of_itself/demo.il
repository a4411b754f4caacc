// Expected: FUNCTION_BLOCK contains an instance of itself
PROGRAM Demo
VAR
    outer : Nest
END_VAR
    CAL outer
END_PROGRAM
