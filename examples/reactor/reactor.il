(* Heated batch mixer. Start makes one batch: ingredient A up to the middle level switch, *)
(* ingredient B up to the high one, then mix and heat until the temperature reaches      *)
(* 60.0 C, keep mixing for 5 s while a two-point control holds 58..62 C, and drain until *)
(* the low level switch is dry. The "done" lamp shows a finished batch until the next   *)
(* Start. Stop ends the batch at once with every output off.                            *)
(* The temperature arrives on %IW2 as an INT in tenths of a degree: 600 means 60.0 C.   *)
(* The heater may only run while it is covered (middle level switch wet): heating it dry *)
(* would burn it out, so that condition is added to the heater output itself, whatever  *)
(* the step says.                                                                        *)
(* Open the visualization "Heated batch mixer" and press Run.                           *)
PROGRAM REACTOR
VAR
    START_BTN AT %IX0.0 : BOOL
    STOP_BTN AT %IX0.1 : BOOL
    LOW_LEVEL AT %IX0.2 : BOOL
    MIDDLE_LEVEL AT %IX0.3 : BOOL
    HIGH_LEVEL AT %IX0.4 : BOOL
    TEMPERATURE AT %IW2 : INT      (* 0.1 C *)
    VALVE_A AT %QX0.0 : BOOL
    VALVE_B AT %QX0.1 : BOOL
    MIXER AT %QX0.2 : BOOL
    HEATER AT %QX0.3 : BOOL
    DRAIN AT %QX0.4 : BOOL
    DONE_LAMP AT %QX0.5 : BOOL
    STEP : INT                     (* 0 idle, 1 fill A, 2 fill B, 3 heat, 4 mix, 5 drain *)
    START_EDGE : R_TRIG
    MIX_TIME : TON
    HOLD : RS                      (* two-point control while mixing *)
    DONE : RS
END_VAR

(* Start only from idle; Stop from anywhere *)
    LD START_BTN
    ST START_EDGE.CLK
    CAL START_EDGE
    LD START_EDGE.Q
    AND( STEP
    EQ 0
    )
    JMPCN NOSTART
    LD 1
    ST STEP
NOSTART:
    LD STOP_BTN
    JMPCN STEP1
    LD 0
    ST STEP

(* Each step ends on its own condition and hands over to the next *)
STEP1:
    LD STEP
    EQ 1
    AND MIDDLE_LEVEL
    JMPCN STEP2
    LD 2
    ST STEP
STEP2:
    LD STEP
    EQ 2
    AND HIGH_LEVEL
    JMPCN STEP3
    LD 3
    ST STEP
STEP3:
    LD STEP
    EQ 3
    AND( TEMPERATURE
    GE 600
    )
    JMPCN STEP4
    LD 4
    ST STEP
STEP4:
    LD STEP
    EQ 4
    ST MIX_TIME.IN
    LD T#5s
    ST MIX_TIME.PT
    CAL MIX_TIME
    LD MIX_TIME.Q
    JMPCN STEP5
    LD 5
    ST STEP
STEP5:
    LD STEP
    EQ 5
    ANDN LOW_LEVEL
    ST DONE.S
    JMPCN OUTPUTS
    LD 0
    ST STEP

OUTPUTS:
    LD START_EDGE.Q
    ST DONE.R1
    CAL DONE
    LD DONE.Q1
    ST DONE_LAMP

(* Two-point control: on below 58.0 C, off from 62.0 C; in between it keeps its state *)
    LD TEMPERATURE
    LT 580
    ST HOLD.S
    LD TEMPERATURE
    GE 620
    ST HOLD.R1
    CAL HOLD

    LD STEP
    EQ 1
    ST VALVE_A
    LD STEP
    EQ 2
    ST VALVE_B
    LD STEP
    EQ 3
    OR( STEP
    EQ 4
    )
    ST MIXER
(* Heater: full power while heating up, the two-point control while mixing, and never *)
(* without liquid over it                                                            *)
    LD STEP
    EQ 4
    AND HOLD.Q1
    OR( STEP
    EQ 3
    )
    AND MIDDLE_LEVEL
    ST HEATER
    LD STEP
    EQ 5
    ST DRAIN
END_PROGRAM
