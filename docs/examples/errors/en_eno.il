// Expected: EN and ENO are not supported yet
PROGRAM Demo
VAR
    enable, start : BOOL;
    t1 : TON;
END_VAR
    CAL t1(EN := enable, IN := start, PT := T#5s)
END_PROGRAM
