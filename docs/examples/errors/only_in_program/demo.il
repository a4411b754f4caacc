// Expected: Only allowed in a PROGRAM
PROGRAM Demo
VAR
    light : Lamp
END_VAR
    CAL light
END_PROGRAM
