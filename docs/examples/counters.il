(* Counting parts. Every rising edge of pulse (%IX0.1) counts: CTU up to PV = 3, *)
(* CTD down from PV = 3, CTUD up (and down on edges of down, %IX0.2).            *)
(* clear (%IX0.3) resets CTU and CTUD to 0; load (%IX0.4) loads PV into CTD and  *)
(* CTUD.                                                                         *)
PROGRAM Counters
VAR
    pulse AT %IX0.1 : BOOL
    down AT %IX0.2 : BOOL
    clear AT %IX0.3 : BOOL
    load AT %IX0.4 : BOOL
    up_counter : CTU
    down_counter : CTD
    both : CTUD
END_VAR
    LD pulse
    ST up_counter.CU
    LD clear
    ST up_counter.R
    LD 3
    ST up_counter.PV
    CAL up_counter

    LD pulse
    ST down_counter.CD
    LD load
    ST down_counter.LD
    LD 3
    ST down_counter.PV
    CAL down_counter

    LD pulse
    ST both.CU
    LD down
    ST both.CD
    LD clear
    ST both.R
    LD load
    ST both.LD
    LD 2
    ST both.PV
    CAL both
END_PROGRAM
