// Expected: Runtime error: CR literal out of range
PROGRAM Demo
VAR
    count : INT
END_VAR
    LD 100000
    ST count
END_PROGRAM
