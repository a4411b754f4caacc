// Expected: Runtime error: Cycle watchdog: too many instructions in one cycle
PROGRAM Demo
VAR
    a : BOOL
END_VAR
wait:
    LD a
    JMPCN wait
END_PROGRAM
