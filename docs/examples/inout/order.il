FUNCTION_BLOCK Order
VAR_IN_OUT
    lo, hi : INT;                 (* the caller's variables *)
END_VAR
VAR
    exchange : Swap;
END_VAR
    LD lo
    GT hi
    JMPCN done
    CAL exchange(x := lo, y := hi)  (* passed on: Swap writes the caller's variables *)
done:
    LD TRUE
    ST %QX0.0                     (* the output bit, as in the PROGRAM *)
END_FUNCTION_BLOCK
