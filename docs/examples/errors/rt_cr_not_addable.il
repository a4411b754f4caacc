// Expected: Runtime error: CR expected to be ANY_NUM, TIME, TIME_OF_DAY or DATE_AND_TIME
PROGRAM Demo
VAR
    day : DATE := D#2024-01-15;
END_VAR
    LD day
    ADD T#1d
    ST day
END_PROGRAM
