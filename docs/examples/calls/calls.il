(* Calls a FUNCTION and an instance of a FUNCTION_BLOCK. *)
PROGRAM Calls
VAR
    push AT %IX0.0 : BOOL
    light AT %QX0.0 : BOOL
    mean : INT
    t1 : Toggle
END_VAR
    (* x comes from the CR, y from the operand list *)
    LD 10
    Average 20
    ST mean             (* 15 *)

    LD push
    ST t1.button
    CAL t1
    LD t1.state
    ST light
END_PROGRAM
