(* Cart on a track: Start sends the cart to the right end; there it waits 2 s and *)
(* comes back to the left end, where the trip counter goes up. Stop halts it.     *)
(* Open the visualization "Cart on a track" and press Run.                        *)
PROGRAM Cart
VAR
    start_btn AT %IX0.0 : BOOL
    stop_btn AT %IX0.1 : BOOL
    at_left AT %IX0.2 : BOOL
    at_right AT %IX0.3 : BOOL
    go_right AT %QX0.0 : BOOL
    go_left AT %QX0.1 : BOOL
    trips AT %QB1 : USINT
    pause : TON
END_VAR
(* Start: drive right, unless the cart is on its way back *)
    LD start_btn
    ANDN go_left
    ANDN stop_btn
    S go_right

(* At the right end: stop, wait 2 s, drive left *)
    LD at_right
    R go_right
    LD at_right
    ANDN go_left
    ST pause.IN
    LD T#2s
    ST pause.PT
    CAL pause
    LD pause.Q
    S go_left

(* Back at the left end: count the trip (0..9) and stop *)
    LD at_left
    AND go_left
    JMPCN stop
    LD trips
    ADD 1
    MOD 10
    ST trips
    LD TRUE
    R go_left

(* Stop button: halt at once *)
stop:
    LD stop_btn
    R go_right
    R go_left
END_PROGRAM
