FUNCTION Delayed : BOOL
VAR_INPUT
    go : BOOL;
END_VAR
VAR
    t : TON := (PT := T#1s);
END_VAR
    CAL t(IN := go)
    LD t.Q
    ST Delayed
END_FUNCTION
