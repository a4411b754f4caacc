// Expected: A VAR_IN_OUT is bound to a variable, not a literal: Y := 5
PROGRAM Demo
VAR
    a : INT;
    sw : Swap;
END_VAR
    CAL sw(x := a, y := 5)
END_PROGRAM
