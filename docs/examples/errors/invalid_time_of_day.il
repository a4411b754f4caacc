// Expected: Invalid time of day: hour 24 (0 to 23)
PROGRAM Demo
VAR
    closing : TOD;
END_VAR
    LD TOD#24:00:00
    ST closing
END_PROGRAM
