PROGRAM Sorting
VAR
    a, b : INT;
    sorted AT %QX0.0 : BOOL;
    first : Order;
END_VAR
    LD 9
    ST a
    LD 4
    ST b
    CAL first(lo := a, hi := b)   (* a and b themselves are put in order *)
END_PROGRAM
