// Expected: Conversion not supported: the date conversions are DT_TO_DATE, DT_TO_TOD, TIME_TO_TOD and TOD_TO_TIME
PROGRAM Demo
VAR
    days : INT;
    day : DATE;
END_VAR
    LD days
    INT_TO_DATE
    ST day
END_PROGRAM
