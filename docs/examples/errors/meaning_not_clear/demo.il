// Expected: Meaning not clear
PROGRAM Demo
VAR
    a : INT
END_VAR
    LD 5
    Twice
    ST a
END_PROGRAM
