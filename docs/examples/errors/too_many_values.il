// Expected: Too many values in the call: TON has 4 parameters
PROGRAM Demo
VAR
    start, done : BOOL;
    elapsed : TIME;
    t1 : TON;
END_VAR
    CAL t1(start, T#5s, done, elapsed, done)
END_PROGRAM
