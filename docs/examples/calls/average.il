(* A FUNCTION: two inputs, one result. *)
FUNCTION Average : INT
VAR_INPUT
    x : INT
    y : INT
END_VAR
    LD x
    ADD y
    DIV 2
    ST Average          (* the function's name holds its result *)
END_FUNCTION
