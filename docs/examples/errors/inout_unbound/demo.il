// Expected: A VAR_IN_OUT must be bound in every call: CAL SW(Y := variable)
PROGRAM Demo
VAR
    a, b : INT;
    sw : Swap;
END_VAR
    CAL sw(x := a)
END_PROGRAM
