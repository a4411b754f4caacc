// Expected: Runtime error: operand expected to be TIME
PROGRAM Demo
VAR
    t : TIME
END_VAR
    LD T#2s
    ADD 5
    ST t
END_PROGRAM
