(* Star-delta starter. Start pulls in the main contactor K1 with the star contactor K2;  *)
(* after 3 s in star the motor has run up, K2 drops out, and after a pause of 200 ms    *)
(* (its contacts need about 100 ms to open) the delta contactor K3 pulls in. K2 and K3  *)
(* are interlocked: each is only switched on while the other is off, and never both.   *)
(* Stop, or the overload relay tripping, drops every contactor at once. After a trip    *)
(* the fault lamp stays on until the relay has been reset, and only a new Start runs    *)
(* the motor again.                                                                     *)
(* Open the visualization "Star-delta motor starter" and press Run.                     *)
PROGRAM STAR_DELTA
VAR
    START_BTN AT %IX0.0 : BOOL
    STOP_BTN AT %IX0.1 : BOOL
    OVERLOAD AT %IX0.2 : BOOL
    K1_MAIN AT %QX0.0 : BOOL
    K2_STAR AT %QX0.1 : BOOL
    K3_DELTA AT %QX0.2 : BOOL
    RUN_LAMP AT %QX0.3 : BOOL
    FAULT_LAMP AT %QX0.4 : BOOL
    RUNNING : RS                  (* the motor is switched on *)
    FAULT : RS                    (* a trip has been seen and not yet cleared *)
    STAR_TIME : TON               (* 3 s in star *)
    PAUSE : TON                   (* 200 ms with neither star nor delta *)
END_VAR

(* Fault: set by the overload relay, cleared once the relay is reset *)
    LD OVERLOAD
    ST FAULT.S
    LDN OVERLOAD
    ST FAULT.R1
    CAL FAULT
    LD FAULT.Q1
    ST FAULT_LAMP

(* Start is refused while the relay is tripped; Stop and a trip win over Start *)
    LD START_BTN
    ANDN OVERLOAD
    ST RUNNING.S
    LD STOP_BTN
    OR OVERLOAD
    ST RUNNING.R1
    CAL RUNNING

    LD RUNNING.Q1
    ST STAR_TIME.IN
    LD T#3s
    ST STAR_TIME.PT
    CAL STAR_TIME
    LD STAR_TIME.Q
    ST PAUSE.IN
    LD T#200ms
    ST PAUSE.PT
    CAL PAUSE

    LD RUNNING.Q1
    ST K1_MAIN
    ST RUN_LAMP
(* Star until the 3 s are over, delta after the pause; each locked out by the other *)
    LD RUNNING.Q1
    ANDN STAR_TIME.Q
    ANDN K3_DELTA
    ST K2_STAR
    LD RUNNING.Q1
    AND PAUSE.Q
    ANDN K2_STAR
    ST K3_DELTA
END_PROGRAM
