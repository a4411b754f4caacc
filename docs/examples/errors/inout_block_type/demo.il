// Expected: A VAR_IN_OUT of a function block type is not supported yet
PROGRAM Demo
VAR
    w : Watch;
END_VAR
    CAL w
END_PROGRAM
