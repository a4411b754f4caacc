FUNCTION Factorial : INT
VAR_INPUT
    num : INT
END_VAR
    LD num
    SUB 1
    Factorial
    MUL num
    ST Factorial
END_FUNCTION
