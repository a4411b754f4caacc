// Expected: DATE_AND_TIME literal expected as DT#yyyy-mm-dd-hh:mm:ss
PROGRAM Demo
VAR
    stamp : DT;
END_VAR
    LD DT#2024-01-15
    ST stamp
END_PROGRAM
