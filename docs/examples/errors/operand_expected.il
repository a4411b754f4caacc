// Expected: Operand expected
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD TRUE
    AND
    ST a
END_PROGRAM
