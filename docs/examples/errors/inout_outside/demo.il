// Expected: A VAR_IN_OUT cannot be used outside its block; use the variable bound to it: SW.X
PROGRAM Demo
VAR
    a, b, c : INT;
    sw : Swap;
END_VAR
    CAL sw(x := a, y := b)
    LD sw.x
    ST c
END_PROGRAM
