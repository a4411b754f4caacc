// Expected: TIME_OF_DAY literal expected as TOD#hh:mm:ss
PROGRAM Demo
VAR
    start : TOD := TOD#12:30;
END_VAR
    LD start
END_PROGRAM
