// Expected: Unknown label
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD a
    JMPC done
END_PROGRAM
