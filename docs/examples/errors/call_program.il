// Expected: A PROGRAM cannot be called
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD a
    Demo
END_PROGRAM
