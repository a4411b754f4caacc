(* Car park with five spaces. A car on the entry loop gets the barrier opened as long as *)
(* a space is free; a car on the exit loop always does. Each barrier stays up 1 s after  *)
(* its loop is clear (TOF), so it never comes down on a car. The cars inside are counted *)
(* up when a car has left the entry loop and down when one has left the exit loop       *)
(* (falling edges): CTUD's QU is the "FULL" sign, and the display shows the free spaces. *)
(* With the car park full the entry barrier stays down, also for a car already waiting.  *)
(* Open the visualization "Car park", press Run and send cars with the two buttons.      *)
PROGRAM CAR_PARK
VAR
    ENTRY_LOOP AT %IX0.0 : BOOL
    EXIT_LOOP AT %IX0.1 : BOOL
    ENTRY_UP AT %IX0.2 : BOOL
    EXIT_UP AT %IX0.3 : BOOL
    OPEN_ENTRY AT %QX0.0 : BOOL
    OPEN_EXIT AT %QX0.1 : BOOL
    FULL_SIGN AT %QX0.2 : BOOL
    FREE_SPACES AT %QB1 : BYTE
    CAR_IN : F_TRIG               (* a car has left the entry loop: it is inside *)
    CAR_OUT : F_TRIG              (* a car has left the exit loop: it is gone *)
    CARS : CTUD                   (* cars inside *)
    ENTRY_HOLD : TOF              (* keeps a barrier up 1 s after its loop is clear *)
    EXIT_HOLD : TOF
END_VAR

    LD ENTRY_LOOP
    ST CAR_IN.CLK
    CAL CAR_IN
    LD EXIT_LOOP
    ST CAR_OUT.CLK
    CAL CAR_OUT

    LD CAR_IN.Q
    ST CARS.CU
    LD CAR_OUT.Q
    ST CARS.CD
    LD 5
    ST CARS.PV
    CAL CARS
    LD CARS.QU
    ST FULL_SIGN

(* Entry: only while not full. The car that takes the last space has passed the barrier *)
(* when it leaves the loop, so closing at once on "full" is safe.                       *)
    LD ENTRY_LOOP
    ANDN CARS.QU
    ST ENTRY_HOLD.IN
    LD T#1s
    ST ENTRY_HOLD.PT
    CAL ENTRY_HOLD
    LD ENTRY_HOLD.Q
    ANDN CARS.QU
    ST OPEN_ENTRY

    LD EXIT_LOOP
    ST EXIT_HOLD.IN
    LD T#1s
    ST EXIT_HOLD.PT
    CAL EXIT_HOLD
    LD EXIT_HOLD.Q
    ST OPEN_EXIT

    LD 5
    SUB CARS.CV
    INT_TO_BYTE
    ST FREE_SPACES
END_PROGRAM
