// Expected: POU-name expected
PROGRAM
END_PROGRAM
