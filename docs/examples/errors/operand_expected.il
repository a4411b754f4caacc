// Expected: Operand expected
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD TRUE
    AND(
    LD a
    )
END_PROGRAM
