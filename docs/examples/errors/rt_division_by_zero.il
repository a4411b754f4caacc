// Expected: Runtime error: Division by zero
PROGRAM Demo
VAR
    count : INT
END_VAR
    LD 10
    DIV count
    ST count
END_PROGRAM
