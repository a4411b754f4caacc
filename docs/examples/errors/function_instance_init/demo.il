// Expected: Initial values of an instance in a FUNCTION are not supported yet
PROGRAM Demo
VAR
    d : BOOL;
END_VAR
    Delayed(go := TRUE)
    ST d
END_PROGRAM
