// Expected: Recursive call not allowed
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD 5
    Factorial
    ST a
END_PROGRAM
