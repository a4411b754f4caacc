(* Bottle filling line. Start runs the belt; Stop halts belt and valve. Every bottle that  *)
(* arrives under the filler stops the belt, is filled for 2.5 s and moves on. A counter   *)
(* counts the bottles that drop into the crate at the end of the belt and shows them on  *)
(* the display; with six in the crate the belt waits (the "crate full" lamp lights)      *)
(* until the operator presses "new crate".                                              *)
(* The filler reacts to the light barrier's rising edge, not to its level: the bottle   *)
(* stays in the barrier while it is filled, and a level would start filling it again.   *)
(* Open the visualization "Bottle filling line" and press Run.                          *)
PROGRAM BOTTLING
VAR
    START_BTN AT %IX0.0 : BOOL
    STOP_BTN AT %IX0.1 : BOOL
    AT_FILLER AT %IX0.2 : BOOL
    NEW_CRATE AT %IX0.3 : BOOL
    INTO_CRATE AT %IX0.4 : BOOL
    BELT AT %QX0.0 : BOOL
    VALVE AT %QX0.1 : BOOL
    CRATE_FULL AT %QX0.2 : BOOL
    IN_CRATE AT %QB1 : BYTE
    RUNNING : RS                  (* the line is switched on *)
    ARRIVED : R_TRIG              (* a bottle has just reached the filler *)
    FILLING : RS
    FILL_TIME : TON
    BOTTLES : CTU                 (* bottles in the crate *)
END_VAR

    LD START_BTN
    ST RUNNING.S
    LD STOP_BTN
    ST RUNNING.R1
    CAL RUNNING

(* Filling: starts when a bottle arrives, ends after 2.5 s. Stop ends it as well; the  *)
(* half-filled bottle then has to be taken off by hand.                               *)
    LD AT_FILLER
    ST ARRIVED.CLK
    CAL ARRIVED
    LD ARRIVED.Q
    AND RUNNING.Q1
    ST FILLING.S
    LD FILL_TIME.Q
    ORN RUNNING.Q1
    ST FILLING.R1
    CAL FILLING
    LD FILLING.Q1
    ST FILL_TIME.IN
    LD T#2500ms
    ST FILL_TIME.PT
    CAL FILL_TIME

(* Crate: count each bottle passing the end barrier; "new crate" starts again at 0 *)
    LD INTO_CRATE
    ST BOTTLES.CU
    LD NEW_CRATE
    ST BOTTLES.R
    LD 6
    ST BOTTLES.PV
    CAL BOTTLES

(* Outputs: the belt never runs while the valve is open *)
    LD FILLING.Q1
    ST VALVE
    LD RUNNING.Q1
    ANDN FILLING.Q1
    ANDN BOTTLES.Q
    ST BELT
    LD BOTTLES.Q
    ST CRATE_FULL
    LD BOTTLES.CV
    INT_TO_BYTE
    ST IN_CRATE
END_PROGRAM
