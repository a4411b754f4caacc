(* A latch with S and R, and a loop with a conditional jump: sum of 1 to 10. *)
PROGRAM Jumps
VAR
    set_button AT %IX0.0 : BOOL
    reset_button AT %IX0.1 : BOOL
    motor AT %QX0.0 : BOOL
    i : INT
    total : INT
END_VAR
    LD set_button
    S motor             (* motor := TRUE when set_button is TRUE *)
    LD reset_button
    R motor             (* motor := FALSE when reset_button is TRUE *)

    LD 0
    ST total
    LD 1
    ST i
loop:
    LD total
    ADD i
    ST total
    LD i
    ADD 1
    ST i
    LE 10
    JMPC loop           (* jump while i <= 10 *)
END_PROGRAM
