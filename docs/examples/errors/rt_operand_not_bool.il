// Expected: Runtime error: Operand isn't BOOL
PROGRAM Demo
VAR
    count : INT
END_VAR
    LDN count
END_PROGRAM
