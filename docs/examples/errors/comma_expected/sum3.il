FUNCTION Sum3 : INT
VAR_INPUT
    x : INT
    y : INT
    z : INT
END_VAR
    LD x
    ADD y
    ADD z
    ST Sum3
END_FUNCTION
