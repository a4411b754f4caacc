FUNCTION Twice : INT
VAR_INPUT
    x : INT
END_VAR
    LD x
    ST Twice
    LD x
    Sum2 Twice
    ST Twice
END_FUNCTION
