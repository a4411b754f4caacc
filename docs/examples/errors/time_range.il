// Expected: TIME literal out of range
PROGRAM Demo
VAR
    t : TIME
END_VAR
    LD T#25d
    ST t
END_PROGRAM
