// Expected: A VAR_IN_OUT has no initial value: it names the variable the caller binds
PROGRAM Demo
VAR
    a, b : INT;
    sw : Swap;
END_VAR
    CAL sw(x := a, y := b)
END_PROGRAM
