// Expected: Runtime error: CR isn't BOOL
PROGRAM Demo
VAR
    count : INT
END_VAR
    LD count
    JMPC done
    LD 1
    ST count
done:
END_PROGRAM
