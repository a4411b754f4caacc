// Expected: Runtime error: operand expected to be ANY_NUM
PROGRAM Demo
VAR
    w : WORD
    flag : BOOL
END_VAR
    LD w
    SHL flag
    ST w
END_PROGRAM
