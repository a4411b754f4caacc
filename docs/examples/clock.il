(* A clock that starts at 7:59:59.98 when run goes TRUE, and a flag that is *)
(* TRUE from 8 o'clock on.                                                  *)
PROGRAM WorkingHours
VAR
    run AT %IX0.0 : BOOL
    working AT %QX0.0 : BOOL
    clock : RTC
END_VAR
    LD run
    ST clock.IN
    LD T#7h59m59s980ms
    ST clock.PDT
    CAL clock
    LD clock.CDT
    GE T#8h
    AND clock.Q
    ST working
END_PROGRAM
