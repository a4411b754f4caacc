// Expected: Runtime error: CR expected to be ANY_NUM
PROGRAM Demo
VAR
    t : TIME
END_VAR
    LD t
    ABS
    ST t
END_PROGRAM
