// Expected: Runtime error: Data type mismatch:   CR is INT, expected DINT
PROGRAM Demo
VAR
    count : INT
    total : DINT
END_VAR
    LD count
    ST total
END_PROGRAM
