// Expected: Invalid date: February 2023 has 28 days
PROGRAM Demo
VAR
    due : DATE := D#2023-02-29;
END_VAR
    LD due
END_PROGRAM
