// Expected: Runtime error: Result out of range
PROGRAM Demo
VAR
    count : INT
END_VAR
    LD 32767
    ST count
    LD count
    ADD 1
    ST count
END_PROGRAM
