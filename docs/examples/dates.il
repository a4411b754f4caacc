(* Dates and times of day: the end of a shift, the day of a time stamp, a comparison. *)
PROGRAM Dates
VAR
    shift_start : TOD := TOD#06:00:00;
    shift_end : TOD;
    stamp : DT := DT#2024-02-28-22:00:00;
    day : DATE;
    late : BOOL;
END_VAR
    LD shift_start
    ADD T#8h30m
    ST shift_end
    LD stamp
    ADD T#4h
    DT_TO_DATE
    ST day
    LD day
    GT D#2024-02-28
    ST late
END_PROGRAM
