// Expected: Runtime error: operand expected to be TIME or of the CR's type
PROGRAM Demo
VAR
    now : TOD := TOD#12:00:00;
    day : DATE := D#2024-01-15;
    since : TIME;
END_VAR
    LD now
    SUB day
    ST since
END_PROGRAM
