FUNCTION Sum2 : INT
VAR_INPUT
    x : INT
    y : INT
END_VAR
    LD x
    ADD y
    ST Sum2
END_FUNCTION
