// Expected: A VAR_IN_OUT is bound with ':=', not '=>': Y
PROGRAM Demo
VAR
    a, b : INT;
    sw : Swap;
END_VAR
    CAL sw(x := a, y => b)
END_PROGRAM
