// Expected: Runtime error: CR expected to be ANY_NUM or TIME
PROGRAM Demo
VAR
    w : WORD
END_VAR
    LD w
    ADD 1
    ST w
END_PROGRAM
