// Expected: '.' expected
PROGRAM Demo
VAR
    delay : TON
    a : BOOL
END_VAR
    LD delay
    ST a
END_PROGRAM
