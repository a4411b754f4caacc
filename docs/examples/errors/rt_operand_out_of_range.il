// Expected: Runtime error: Operand out of range
PROGRAM Demo
VAR
    w : WORD
END_VAR
    LD w
    SHL 300
    ST w
END_PROGRAM
