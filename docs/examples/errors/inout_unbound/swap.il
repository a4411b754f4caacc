FUNCTION_BLOCK Swap
VAR_IN_OUT
    x : INT;
    y : INT;
END_VAR
VAR
    t : INT;
END_VAR
    LD x
    ST t
    LD y
    ST x
    LD t
    ST y
END_FUNCTION_BLOCK
