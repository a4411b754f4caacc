// Expected: DATE literal expected as D#yyyy-mm-dd
PROGRAM Demo
VAR
    day : DATE;
END_VAR
    LD D#2024/01/15
    ST day
END_PROGRAM
