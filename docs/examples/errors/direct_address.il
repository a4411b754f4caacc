// Expected: Direct address expected (%xxx)
PROGRAM Demo
VAR
    a AT %IX0.8 : BOOL
END_VAR
END_PROGRAM
