// Expected: 'limit' is a CONSTANT and cannot be written
PROGRAM Demo
VAR CONSTANT limit : INT := 10; END_VAR
    LD 5
    ST limit
END_PROGRAM
