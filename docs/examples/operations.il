(* Arithmetic, comparison, bit and shift operations on the current result. *)
PROGRAM Operations
VAR
    a : INT
    b : INT
    sum : INT
    rest : INT
    bigger : BOOL
    bits : BYTE
    rolled : BYTE
    shifted : BYTE
    inverted : BYTE
    magnitude : INT
    nested : INT
END_VAR
    LD 17
    ST a
    LD 5
    ST b
    LD a
    ADD b
    MUL 2
    ST sum          (* (17 + 5) * 2 = 44 *)
    LD a
    MOD b
    ST rest         (* 17 MOD 5 = 2 *)
    LD a
    GT b
    ST bigger       (* TRUE *)
    LD 2#1000_0001
    ST bits
    LD bits
    ROL 1
    ST rolled       (* 2#0000_0011 = 3 *)
    LD bits
    SHL 2
    ST shifted      (* 2#0000_0100 = 4 *)
    LD bits
    NOT
    ST inverted     (* 2#0111_1110 = 126 *)
    LD INT#-7
    ABS
    ST magnitude    (* 7 *)
    LD a
    SUB( b
    MUL 3
    )
    ST nested       (* 17 - (5 * 3) = 2 *)
END_PROGRAM
