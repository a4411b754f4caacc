// Expected: A call list names each parameter: TON(input := value, output => variable)
PROGRAM Demo
VAR
    start : BOOL;
    t1 : TON;
END_VAR
    CAL t1(start, T#5s)
END_PROGRAM
