// The IL programs of the soft PLC benchmark, shared with the tests that run them on both
// execution paths.
#pragma once

#include <string>
#include <vector>

namespace korvo::bench {

// Bit logic with S/R, parentheses and jumps; `blocks` copies make the program as long as wanted.
inline std::string BitLogicProgram(int blocks) {
    std::string s = "PROGRAM BITS\nVAR\n"
                    "    I0 AT %IX0.0 : BOOL\n    I1 AT %IX0.1 : BOOL\n    I2 AT %IX0.2 : BOOL\n"
                    "    I3 AT %IX0.3 : BOOL\n    OUT0 AT %QX0.0 : BOOL\n    OUT1 AT %QX0.1 : BOOL\n"
                    "    M0 : BOOL\n    M1 : BOOL\n    M2 : BOOL\n    M3 : BOOL\n    TOGGLE : BOOL\nEND_VAR\n"
                    "    LDN TOGGLE\n    ST TOGGLE\n    ST I0\n";
    for (int b = 0; b < blocks; ++b) {
        std::string l = "L" + std::to_string(b);
        s += "    LD I0\n    AND I1\n    OR( I2\n    ANDN I3\n    )\n    ST M0\n"
             "    LD M0\n    S OUT0\n    LDN I0\n    R OUT0\n"
             "    LD M0\n    JMPC " +
             l + "\n    LD I1\n    XOR I2\n    ST M1\n" + l +
             ":\n"
             "    LD M1\n    ORN M2\n    ANDN( M3\n    OR I0\n    )\n    ST M2\n    STN OUT1\n";
    }
    return s + "END_PROGRAM\n";
}

// Integer arithmetic loop: S := (S + I * 3) MOD 1000003 for I := 0 .. n-1, 10 instructions each.
inline std::string ArithmeticProgram(int n) {
    return "PROGRAM ARITH\nVAR\n    I : DINT\n    SUMV : DINT\n    LIMIT : DINT\nEND_VAR\n"
           "    LD " +
           std::to_string(n) +
           "\n    ST LIMIT\n    LD 0\n    ST I\n    ST SUMV\n"
           "LOOP:\n    LD I\n    MUL 3\n    ADD SUMV\n    MOD 1000003\n    ST SUMV\n"
           "    LD I\n    ADD 1\n    ST I\n    LT LIMIT\n    JMPC LOOP\nEND_PROGRAM\n";
}

// Library timers and counters: `n` TON and `n` CTU instances driven by a blinking input.
inline std::string TimersCountersProgram(int n) {
    std::string s = "PROGRAM TIMERS\nVAR\n    BLINK : BOOL\n    CNT : INT\n";
    for (int i = 0; i < n; ++i)
        s += "    T" + std::to_string(i) + " : TON\n    C" + std::to_string(i) + " : CTU\n";
    s += "END_VAR\n    LDN BLINK\n    ST BLINK\n";
    for (int i = 0; i < n; ++i) {
        std::string t = "T" + std::to_string(i), c = "C" + std::to_string(i);
        s += "    LD BLINK\n    ST " + t + ".IN\n    LD T#20ms\n    ST " + t + ".PT\n    CAL " + t + "\n";
        s += "    LD " + t + ".Q\n    ST " + c + ".CU\n    LD 1000\n    ST " + c + ".PV\n    LD " + c +
             ".Q\n    ST " + c + ".R\n    CAL " + c + "\n    LD " + c + ".CV\n    ST CNT\n";
    }
    return s + "END_PROGRAM\n";
}

// A typical machine program of about 1,000 instructions per cycle: interlocks and latches in bit
// logic, on-delay timers and counters for each of `stations` stations.
inline std::string TypicalProgram(int stations) {
    std::string s = "PROGRAM TYPICAL\nVAR\n    START AT %IX0.0 : BOOL\n    STOP AT %IX0.1 : BOOL\n"
                    "    SENSOR AT %IX0.2 : BOOL\n    ALARM AT %QX0.7 : BOOL\n    BLINK : BOOL\n";
    for (int i = 0; i < stations; ++i) {
        const std::string n = std::to_string(i);
        s += "    RUN" + n + " : BOOL\n    DONE" + n + " : BOOL\n    MOTOR" + n + " AT %QX" +
             std::to_string(1 + i / 8) + "." + std::to_string(i % 8) + " : BOOL\n    T" + n +
             " : TON\n    C" + n + " : CTU\n";
    }
    s += "END_VAR\n    LDN BLINK\n    ST BLINK\n    ST START\n";
    for (int i = 0; i < stations; ++i) {
        const std::string n = std::to_string(i);
        s += "    LD START\n    OR RUN" + n + "\n    ANDN STOP\n    ANDN DONE" + n + "\n    ST RUN" + n +
             "\n    LD RUN" + n + "\n    AND( SENSOR\n    OR BLINK\n    )\n    ST MOTOR" + n +
             "\n    LD RUN" + n + "\n    ST T" + n + ".IN\n    LD T#30ms\n    ST T" + n + ".PT\n    CAL T" +
             n + "\n    LD T" + n + ".Q\n    ST C" + n + ".CU\n    LD 100\n    ST C" + n + ".PV\n    LD C" +
             n + ".Q\n    ST C" + n + ".R\n    CAL C" + n + "\n    LD C" + n + ".Q\n    S DONE" + n +
             "\n    LDN RUN" + n + "\n    R DONE" + n + "\n    LD DONE" + n +
             "\n    OR ALARM\n    ST ALARM\n";
    }
    return s + "END_PROGRAM\n";
}

// User FUNCTION and FUNCTION_BLOCK calls in a loop.
inline std::vector<std::string> CallsProgram(int n) {
    std::string prog = "PROGRAM CALLS\nVAR\n    I : INT\n    RES : INT\n    ACC : ACCU\nEND_VAR\n"
                       "    LD 0\n    ST I\nLOOP:\n    LD I\n    SCALE 3, 7\n    ST RES\n"
                       "    LD RES\n    ST ACC.X\n    CAL ACC\n"
                       "    LD I\n    ADD 1\n    ST I\n    LT " +
                       std::to_string(n) + "\n    JMPC LOOP\nEND_PROGRAM\n";
    std::string fn = "FUNCTION SCALE : INT\nVAR_INPUT\n    X : INT\n    K : INT\n    D : INT\nEND_VAR\n"
                     "    LD X\n    MUL K\n    MOD 1000\n    ADD D\n    ST SCALE\nEND_FUNCTION\n";
    std::string fb =
        "FUNCTION_BLOCK ACCU\nVAR_INPUT\n    X : INT\nEND_VAR\nVAR_OUTPUT\n    SUM : INT\nEND_VAR\n"
        "    LD SUM\n    ADD X\n    MOD 10000\n    ST SUM\nEND_FUNCTION_BLOCK\n";
    return {prog, fn, fb};
}

} // namespace korvo::bench
