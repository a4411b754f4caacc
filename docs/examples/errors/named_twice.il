// Expected: A parameter is named twice in the call: IN
PROGRAM Demo
VAR
    start, stop : BOOL;
    t1 : TON;
END_VAR
    CAL t1(IN := start, PT := T#5s, IN := stop)
END_PROGRAM
