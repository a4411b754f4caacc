(* The three timers on one input: TON, TOF and TP with PT = 30 ms. *)
PROGRAM Timers
VAR
    start AT %IX0.0 : BOOL
    on_delay : TON
    off_delay : TOF
    pulse : TP
END_VAR
    LD start
    ST on_delay.IN
    LD T#30ms
    ST on_delay.PT
    CAL on_delay

    LD start
    ST off_delay.IN
    LD T#30ms
    ST off_delay.PT
    CAL off_delay

    LD start
    ST pulse.IN
    LD T#30ms
    ST pulse.PT
    CAL pulse
END_PROGRAM
