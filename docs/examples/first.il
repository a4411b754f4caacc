(* My first program: the lamp %QX0.0 is on while switch %IX0.0 is on and *)
(* switch %IX0.1 is off.                                                 *)
PROGRAM First
VAR
    start AT %IX0.0 : BOOL
    stop AT %IX0.1 : BOOL
    lamp AT %QX0.0 : BOOL
END_VAR
    LD start
    ANDN stop
    ST lamp
END_PROGRAM
