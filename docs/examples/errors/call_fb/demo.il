// Expected: A FUNCTION_BLOCK is called with CAL and an instance
PROGRAM Demo
VAR
    a : BOOL
END_VAR
    LD a
    Lamp
END_PROGRAM
