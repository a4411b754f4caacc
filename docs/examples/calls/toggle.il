(* A FUNCTION_BLOCK: every press of button flips state. It keeps last *)
(* from one call to the next: each instance has its own memory.       *)
FUNCTION_BLOCK Toggle
VAR_INPUT
    button : BOOL
END_VAR
VAR_OUTPUT
    state : BOOL
END_VAR
VAR
    last : BOOL
END_VAR
    LD button
    ANDN last           (* TRUE only in the cycle the button goes down *)
    XOR state
    ST state
    LD button
    ST last
END_FUNCTION_BLOCK
