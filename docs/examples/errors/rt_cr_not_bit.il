// Expected: Runtime error: CR expected to be ANY_BIT
PROGRAM Demo
VAR
    count : INT
END_VAR
    LD count
    AND 16#FF
    ST count
END_PROGRAM
