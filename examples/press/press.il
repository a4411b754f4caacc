(* Press with two-hand control. The ram goes down only while BOTH hand buttons are held, *)
(* and only if the second hand followed the first within 0.5 s. Letting go of either    *)
(* hand, reaching the bottom or the emergency stop ends the stroke; the ram then returns *)
(* to the top. A new stroke needs both hands released first, so a button taped down    *)
(* cannot be used to work with one hand.                                                 *)
(* Open the visualization "Press with two-hand control" and press Run.                   *)
PROGRAM PRESS
VAR
    LEFT_HAND AT %IX0.0 : BOOL
    RIGHT_HAND AT %IX0.1 : BOOL
    RAM_TOP AT %IX0.2 : BOOL
    RAM_BOTTOM AT %IX0.3 : BOOL
    ESTOP_OK AT %IX0.4 : BOOL     (* TRUE while the emergency stop circuit is closed *)
    RAM_DOWN AT %QX0.0 : BOOL
    RAM_UP AT %QX0.1 : BOOL
    READY AT %QX0.2 : BOOL
    BOTH : BOOL                   (* both hands on their buttons *)
    SOME_HAND : BOOL              (* at least one hand on a button *)
    SYNC : TON                    (* runs from the first hand on: the 0.5 s window *)
    ARMED : RS                    (* both hands were off; a new stroke may start *)
    STROKE : RS                   (* the ram is going down *)
END_VAR

    LD LEFT_HAND
    AND RIGHT_HAND
    ST BOTH
    LD LEFT_HAND
    OR RIGHT_HAND
    ST SOME_HAND

(* The time window: SYNC.Q comes 0.5 s after the first hand. If the second hand is not *)
(* there by then, the press is disarmed until both hands are off again.                *)
    LD SOME_HAND
    ST SYNC.IN
    LD T#500ms
    ST SYNC.PT
    CAL SYNC

(* ARMED: set with both hands off, reset when the window runs out or a stroke is done. *)
(* RS is reset-dominant: a hand held past the window never arms the press.            *)
    LDN SOME_HAND
    ST ARMED.S
    LD SYNC.Q
    OR RAM_BOTTOM
    ST ARMED.R1
    CAL ARMED

(* The stroke: started by both hands while armed, ended by either hand letting go,  *)
(* the bottom or the emergency stop. Reset-dominant again: safety wins.              *)
    LD BOTH
    AND ARMED.Q1
    AND ESTOP_OK
    ST STROKE.S
    LDN BOTH
    OR RAM_BOTTOM
    ORN ESTOP_OK
    ST STROKE.R1
    CAL STROKE

(* Outputs. Never both valves: up only when not going down. The emergency stop holds *)
(* the ram where it is (both valves closed).                                          *)
    LD STROKE.Q1
    ST RAM_DOWN
    LDN STROKE.Q1
    ANDN RAM_TOP
    AND ESTOP_OK
    ST RAM_UP
    LD ARMED.Q1
    AND RAM_TOP
    AND ESTOP_OK
    ST READY
END_PROGRAM
