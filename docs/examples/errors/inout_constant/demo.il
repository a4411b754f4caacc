// Expected: A CONSTANT cannot be bound to a VAR_IN_OUT: Y := LIMIT
PROGRAM Demo
VAR CONSTANT
    limit : INT := 100;
END_VAR
VAR
    a : INT;
    sw : Swap;
END_VAR
    CAL sw(x := a, y := limit)
END_PROGRAM
