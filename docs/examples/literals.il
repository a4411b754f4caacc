(* Literal forms: each value is loaded and stored in a variable of its type. *)
PROGRAM Literals
VAR
    flag : BOOL
    small : SINT
    count : INT
    big : DINT
    mask : BYTE
    pattern : WORD
    wait : TIME
    unsigned : UINT
END_VAR
    LD TRUE
    ST flag
    LD SINT#-100
    ST small
    LD 1_000
    ST count
    LD DINT#-70000
    ST big
    LD 2#1010_0101
    ST mask
    LD 16#BEEF
    ST pattern
    LD T#1m30s
    ST wait
    LD UINT#65535
    ST unsigned
END_PROGRAM
