(* Edge detection and bistables. R_TRIG and F_TRIG report the rising and the  *)
(* falling edge of button for one cycle; SR and RS hold a state, set by set_b *)
(* and reset by reset_b: when both are TRUE, SR keeps Q1 on, RS switches off. *)
PROGRAM Edges
VAR
    button AT %IX0.0 : BOOL
    set_b AT %IX0.1 : BOOL
    reset_b AT %IX0.2 : BOOL
    rising : R_TRIG
    falling : F_TRIG
    set_wins : SR
    reset_wins : RS
END_VAR
    LD button
    ST rising.CLK
    CAL rising
    LD button
    ST falling.CLK
    CAL falling

    LD set_b
    ST set_wins.S1
    LD reset_b
    ST set_wins.R
    CAL set_wins

    LD set_b
    ST reset_wins.S
    LD reset_b
    ST reset_wins.R1
    CAL reset_wins
END_PROGRAM
