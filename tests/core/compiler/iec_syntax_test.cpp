// The standard's spelling beside the dialect: declarations with ';' and blocks on one line,
// initial values, VAR CONSTANT, comments over lines, member and one-letter names, direct
// addresses as operands, formal call lists, "AND(" with the operand on later lines. Each form is
// compiled and run; the errors name what is wrong; the shipped examples run alike in both
// spellings.
#include "compiler_util.h"
#include "softplc_il.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

using namespace korvo;
using namespace korvo::test;

namespace {

// One run case for the syntax tests. Only the standard-forms loop sets inputs. The date and
// negative-literal loops ignore them, and the negative-literal loop runs one cycle whatever cycles
// holds.
struct FormCase {
    const char* what;
    std::vector<std::string> texts; // the PROGRAM first
    int cycles;
    // Compared as text, so the formats are checked too: REAL reads like 3.0, TIME like t#30ms and
    // DATE like D#2024-01-15.
    std::map<std::string, std::string> expected; // watch window values after the cycles
    std::map<int, uint8_t> inputs = {};          // input bytes set from outside before cycle 1
};

// The CTU case counts on every cycle only because CALCN c(CU := FALSE) runs while the result is
// FALSE and drops CU again. CALC c(R := TRUE) is skipped for the same result, so three cycles give
// N=3.
TEST(IecSyntax, StandardFormsCompileAndRun) {
    // Worked values: x starts at 5, and three cycles of +1 give 8. Cnt's n starts at 10, and two
    // calls with step 2 give 14. Lin(k := 3, x := 4, d := 1) is 4*3+1 = 13, and Lin(x := 5) leaves
    // k and d at zero, giving 0. 10 - (2*3) gives X=4.
    const std::vector<FormCase> cases = {
        {"terminators, a block on the header line and one on one line",
         {"PROGRAM Main VAR a : INT; b : INT; END_VAR\nVAR c : BOOL; END_VAR\n  LD 2\n  ST a\n  ADD 3\n  ST "
          "b\n"
          "END_PROGRAM"},
         1,
         {{"A", "2"}, {"B", "5"}, {"C", "0"}}},
        {"initial values of elementary types",
         {"PROGRAM Main\nVAR\n  i : INT := -5;\n  b : BOOL := TRUE;\n  t : TIME := T#1s500ms;\n"
          "  w : WORD := 16#FF;\n  d : DINT := DINT#100000;\n  u, v : USINT := 7;\nEND_VAR\n  LD "
          "i\nEND_PROGRAM"},
         1,
         {{"I", "-5"},
          {"B", "1"},
          {"T", "t#1s500ms"},
          {"W", "255"},
          {"D", "100000"},
          {"U", "7"},
          {"V", "7"}}},
        {"an initial value is where the first cycle starts",
         {"PROGRAM Main\nVAR x : INT := 5; END_VAR\n  LD x\n  ADD 1\n  ST x\nEND_PROGRAM"},
         3,
         {{"X", "8"}}},
        {"members' initial values in the block's own declaration",
         {"PROGRAM Main\nVAR c : Cnt; END_VAR\n  CAL c\nEND_PROGRAM",
          "FUNCTION_BLOCK Cnt\nVAR_INPUT step : INT := 2; END_VAR\nVAR_OUTPUT n : INT := 10; END_VAR\n"
          "VAR act : BOOL := TRUE; END_VAR\n  LD n\n  ADD step\n  ST n\nEND_FUNCTION_BLOCK"},
         2,
         {{"C.N", "14"}, {"C.STEP", "2"}}},
        {"an instance's inputs set in its declaration",
         {"PROGRAM Main\nVAR\n  t : TON := (PT := T#50ms, IN := TRUE);\n  done : BOOL;\nEND_VAR\n"
          "  CAL t\n  LD t.Q\n  ST done\nEND_PROGRAM"},
         7,
         {{"DONE", "1"}, {"T.PT", "t#50ms"}}},
        {"VAR CONSTANT",
         {"PROGRAM Main\nVAR CONSTANT k : INT := 7; END_VAR\nVAR a : INT; END_VAR\n  LD k\n  MUL 2\n  ST a\n"
          "END_PROGRAM"},
         1,
         {{"A", "14"}}},
        {"comments over several lines, anywhere a blank may stand",
         {"(* a program\n   over lines *) PROGRAM Main\nVAR a : INT; (* first\n second *) b : INT; END_VAR\n"
          "  LD(* load *)3 (* x *) (* y *)\n  ST a (* and\n  ST b *)\nEND_PROGRAM"},
         1,
         {{"A", "3"}, {"B", "0"}}},
        {"names of block members and one-letter names are ordinary names",
         {"PROGRAM Main\nVAR Q, q1 : BOOL; n, CV : INT; S1, r, L, P : BOOL; END_VAR\n  LD 4\n  ST n\n  ADD "
          "n\n"
          "  ST CV\n  LD TRUE\n  ST r\n  S Q\n  LD r\n  ST S1\n  R L\nEND_PROGRAM"},
         1,
         {{"N", "4"}, {"CV", "8"}, {"Q", "1"}, {"S1", "1"}, {"R", "1"}, {"L", "0"}}},
        {"direct addresses as operands, in every standard form",
         {"PROGRAM Main\nVAR o1 AT %QX0.3 : BOOL; o2 AT %QX0.4 : BOOL; o3 AT %QX1.0 : BOOL; "
          "b AT %QB2 : BYTE; w AT %MW4 : WORD; END_VAR\n"
          "  LD %IX0.1\n  ST %QX0.3\n  LD %I0.2\n  ST %Q0.4\n  LD %IX9\n  ST %QX8\n  LD %IB3\n  ST %QB2\n"
          "  LD %IW4\n  ST %MW4\n  LDN %IX0.1\n  ANDN %MX10.0\n  S %MX10.0\nEND_PROGRAM"},
         1,
         {{"O1", "1"}, {"O2", "1"}, {"O3", "1"}, {"B", "66"}, {"W", "4660"}},
         {{0, 0x06}, {1, 0x02}, {3, 66}, {4, 0x34}, {5, 0x12}}},
        {"formal block call over lines with outputs",
         {"PROGRAM Main\nVAR t : TON; go AT %IX0.0 : BOOL; done : BOOL; el : TIME; END_VAR\n"
          "  CAL t(IN := go,\n"
          "        PT := T#30ms,\n"
          "        Q => done,\n"
          "        ET => el)\nEND_PROGRAM"},
         4,
         {{"DONE", "1"}, {"EL", "t#30ms"}},
         {{0, 1}}},
        {"formal block call on one line, and CALC/CALCN skip the inputs too",
         {"PROGRAM Main\nVAR c : CTU; n : INT; END_VAR\n  CAL c(CU := TRUE, PV := 10, CV => n)\n"
          "  LD FALSE\n  CALC c(R := TRUE)\n  LD FALSE\n  CALCN c(CU := FALSE)\nEND_PROGRAM"},
         3,
         {{"N", "3"}, {"C.CV", "3"}}},
        {"formal function call: named inputs, the others start at zero",
         {"PROGRAM Main\nVAR a, b : INT; END_VAR\n  Lin(k := 3,\n      x := 4,\n      d := 1)\n  ST a\n"
          "  Lin(x := 5)\n  ST b\nEND_PROGRAM",
          "FUNCTION Lin : INT VAR_INPUT x, k, d : INT; END_VAR\n  LD x\n  MUL k\n  ADD d\n  ST "
          "Lin\nEND_FUNCTION"},
         1,
         {{"A", "13"}, {"B", "0"}}},
        {"parentheses with the operand on the next lines",
         {"PROGRAM Main\nVAR a, b, c, r1, r2 : BOOL; x : INT; END_VAR\n  LD TRUE\n  ST a\n  ST c\n"
          "  LD a\n  AND(\n    LD b\n    OR c\n  )\n  ST r1\n  LD a\n  ANDN(\n    LD b\n  )\n  ST r2\n"
          "  LD 10\n  SUB(\n    LD 2\n    MUL( 3\n    )\n  )\n  ST x\nEND_PROGRAM"},
         1,
         {{"R1", "1"}, {"R2", "1"}, {"X", "4"}}},
        {"REAL and LREAL: literals, arithmetic, comparisons, initial values",
         {"PROGRAM Main\nVAR r : REAL := 1.5; l : LREAL := 2.0E3; z : REAL := 3; b, c : BOOL; k : REAL; "
          "e : LREAL; END_VAR\n"
          "  LD r\n  MUL 2.0\n  ADD 0.25\n  SUB( 1.0\n  DIV 4.0\n  )\n  ST r\n  LD l\n  DIV LREAL#8.0\n  ST "
          "l\n"
          "  LD r\n  GT 3.0\n  ST b\n  LD 2.5E-1\n  EQ REAL#0.25\n  ST c\n  LD 5\n  ST k\n  LD l\n  ADD 2.5\n"
          "  ABS\n  ST e\nEND_PROGRAM"},
         1,
         {{"R", "3.0"}, {"L", "250.0"}, {"Z", "3.0"}, {"B", "0"}, {"C", "1"}, {"K", "5.0"}, {"E", "252.5"}}},
        {"an LREAL's initial value without a prefix keeps a double's precision and range",
         {"PROGRAM Main\nVAR l : LREAL := 0.1; m : LREAL := -1.0E300; r : REAL := 0.1; END_VAR\n  LD l\n"
          "END_PROGRAM"},
         1,
         {{"L", "0.1"}, {"M", "-1e+300"}, {"R", "0.1"}}},
        {"conversions to and from REAL round to the nearest, a tie to the even integer",
         {"PROGRAM Main\nVAR a, b, c, d, e : INT; x : DINT; r : REAL; l : LREAL; END_VAR\n"
          "  LD 2.5\n  REAL_TO_INT\n  ST a\n  LD 3.5\n  REAL_TO_INT\n  ST b\n  LD REAL#-2.5\n  REAL_TO_INT\n "
          " ST c\n"
          "  LD 1.4\n  REAL_TO_INT\n  ST d\n  LD REAL#-1.6\n  REAL_TO_INT\n  ST e\n  LD LREAL#123456.5\n  "
          "LREAL_TO_DINT\n"
          "  ST x\n  LD a\n  INT_TO_REAL\n  DIV 4.0\n  ST r\n  LD r\n  REAL_TO_LREAL\n  ST l\nEND_PROGRAM"},
         1,
         {{"A", "2"},
          {"B", "4"},
          {"C", "-2"},
          {"D", "1"},
          {"E", "-2"},
          {"X", "123456"},
          {"R", "0.5"},
          {"L", "0.5"}}},
    };
    // In the REAL case, r goes 1.5*2 + 0.25 = 3.25, then minus (1.0 / 4.0) to 3.0, and l is 2000 /
    // 8 = 250. Rounding sends 2.5 to 2, 3.5 to 4 and -2.5 to -2, a tie going to the even integer.
    for (const auto& c : cases) {
        ILMachine m;
        ASSERT_TRUE(m.LoadAll(c.texts)) << c.what << ": " << m.Error;
        // Input byte 0 = 0x06 sets %IX0.1 and %IX0.2. Byte 1 = 0x02 sets bit 9 counted across
        // bytes, so %IX9 is %IX1.1 and %QX8 is the %QX1.0 that o3 sits at. Bytes 4 and 5 give %IW4
        // = 0x1234 = 4660.
        for (const auto& [index, value] : c.inputs)
            m.AG.SetMemory_IQBuf(index, value);
        for (int i = 0; i < c.cycles; ++i)
            m.RunCycle();
        EXPECT_EQ(m.AG.LastRuntimeError().Message, "") << c.what;
        // Each value is the text Val returns, so formats such as t#1s500ms or -1e+300 are part of
        // the check.
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(m.Val(name), value) << c.what << ": " << name;
    }
}

// Each body runs in a fresh program with r = 1.0, a zero LREAL l and an INT i. These faults
// compile and show only when the cycle runs. For example, 1.0E38 * 10.0 passes a REAL's largest
// value, and 1.0E10 does not fit an INT.
TEST(IecSyntax, RealRuntimeErrors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LD r\n  DIV 0.0", "Division by zero"},
        {"LD l\n  DIV LREAL#0.0", "Division by zero"},
        {"LD r\n  ADD i", "Data type mismatch:   CR is REAL, expected INT"},
        {"LD r\n  ADD l", "Data type mismatch:   CR is REAL, expected LREAL"},
        {"LD i\n  ADD r", "Data type mismatch:   CR is INT, expected REAL"},
        {"LD i\n  ST r", "Data type mismatch:   CR is INT, expected REAL"},
        {"LD r\n  ST l", "Data type mismatch:   CR is REAL, expected LREAL"},
        {"LD r\n  MOD 2.0", "CR expected to be ANY_INT"},
        {"LD r\n  AND TRUE", "CR expected to be ANY_BIT"},
        {"LD 1.0E38\n  MUL 10.0", "Result out of range"},
        {"LD 1.0E10\n  REAL_TO_INT", "CR value out of range of type INT"},
        {"LD i\n  REAL_TO_INT", "Data type mismatch:   CR is INT, expected REAL"},
    };
    // One cycle per body. The message must match exactly, including its inner spacing.
    for (const auto& [body, message] : cases) {
        ILMachine m;
        ASSERT_TRUE(m.Load("PROGRAM Main\nVAR r : REAL := 1.0; l : LREAL; i : INT; END_VAR\n  " + body +
                           "\nEND_PROGRAM"))
            << m.Error;
        m.RunCycle();
        EXPECT_EQ(m.AG.LastRuntimeError().Message, message) << body;
    }
}

// The DT case crosses the leap day: 2024-02-28 23:30 plus 1d1h is 2024-03-01 00:30, and minus 2d
// that is 2024-02-28 00:30, a difference of t#2d. DATE 2024-01-03 minus 2023-12-30 gives t#4d
// across the year's end.
TEST(IecSyntax, DateAndTimeOfDayValues) {
    // decl leaves every date variable at zero, which the zeroed case reads as 1970-01-01 at
    // midnight.
    const std::string decl = "PROGRAM Main\nVAR\n  d, d2 : DATE; t, t2 : TOD; x, x2 : DT; span : TIME;\n"
                             "  b1, b2, b3, b4, b5, b6 : BOOL;\nEND_VAR\n";
    // TOD 08:00 plus 4h30m15s500ms is 12:30:15.5, and minus 12h that is 00:30:15.5. 12:30:15.5
    // minus 10:00 is t#2h30m15s500ms. The literal TIME_OF_DAY#7:5:3.05 reads back padded as
    // TOD#07:05:03.05.
    const std::vector<FormCase> cases = {
        {"literals in every spelling, as operands and initial values",
         {"PROGRAM Main\nVAR\n  a : DATE := D#2024-01-15;\n  b : DATE := date#1999-12-31;\n"
          "  c : TIME_OF_DAY := TOD#12:30:15;\n  e : TOD := time_of_day#08:00:00.5;\n"
          "  f : DATE_AND_TIME := DT#2024-01-15-12:30:00;\n  g : DT := "
          "DATE_AND_TIME#1970-01-01-00:00:00.25;\n"
          "  h : DATE; i : TOD; j : DT; k : DATE; l : TOD;\nEND_VAR\n"
          "  LD d#2000-02-29\n  ST h\n  LD tod#23:59:59.999\n  ST i\n  LD dt#0001-01-01-00:00:00\n  ST j\n"
          "  LD DATE#9999-12-31\n  ST k\n  LD TIME_OF_DAY#7:5:3.05\n  ST l\nEND_PROGRAM"},
         1,
         {{"A", "D#2024-01-15"},
          {"B", "D#1999-12-31"},
          {"C", "TOD#12:30:15"},
          {"E", "TOD#08:00:00.5"},
          {"F", "DT#2024-01-15-12:30:00"},
          {"G", "DT#1970-01-01-00:00:00.25"},
          {"H", "D#2000-02-29"},
          {"I", "TOD#23:59:59.999"},
          {"J", "DT#0001-01-01-00:00:00"},
          {"K", "D#9999-12-31"},
          {"L", "TOD#07:05:03.05"}}},
        {"a zeroed variable is 1970-01-01 at midnight",
         {decl + "  LD d\n  ST d2\nEND_PROGRAM"},
         1,
         {{"D", "D#1970-01-01"}, {"T", "TOD#00:00:00"}, {"X", "DT#1970-01-01-00:00:00"}}},
        {"TOD + TIME, TOD - TIME, TOD - TOD",
         {decl + "  LD TOD#08:00:00\n  ADD T#4h30m15s500ms\n  ST t\n  SUB T#12h\n  ST t2\n"
                 "  LD t\n  SUB TOD#10:00:00\n  ST span\nEND_PROGRAM"},
         1,
         {{"T", "TOD#12:30:15.5"}, {"T2", "TOD#00:30:15.5"}, {"SPAN", "t#2h30m15s500ms"}}},
        {"DT + TIME over midnight, a month's end and a leap day; DT - TIME, DT - DT",
         {decl + "  LD DT#2024-02-28-23:30:00\n  ADD T#1d1h\n  ST x\n  SUB T#2d\n  ST x2\n"
                 "  LD x\n  SUB x2\n  ST span\nEND_PROGRAM"},
         1,
         {{"X", "DT#2024-03-01-00:30:00"}, {"X2", "DT#2024-02-28-00:30:00"}, {"SPAN", "t#2d"}}},
        {"DATE - DATE over a year's end",
         {decl + "  LD D#2024-01-03\n  SUB D#2023-12-30\n  ST span\nEND_PROGRAM"},
         1,
         {{"SPAN", "t#4d"}}},
        {"comparisons between equal types",
         {decl +
          "  LD D#2024-01-15\n  GT D#2024-01-14\n  ST b1\n  LD TOD#12:00:00\n  LT TOD#11:59:59.999\n"
          "  ST b2\n  LD DT#2024-01-15-12:00:00\n  EQ DT#2024-01-15-12:00:00\n  ST b3\n"
          "  LD TOD#06:00:00\n  NE TOD#06:00:00\n  ST b4\n  LD D#1969-07-20\n  LE D#1970-01-01\n  ST b5\n"
          "  LD TOD#00:00:00\n  GE( TOD#01:00:00\n  SUB T#1h\n  )\n  ST b6\nEND_PROGRAM"},
         1,
         {{"B1", "1"}, {"B2", "0"}, {"B3", "1"}, {"B4", "0"}, {"B5", "1"}, {"B6", "1"}}},
        {"conversions DT_TO_DATE, DT_TO_TOD, TIME_TO_TOD, TOD_TO_TIME, in both spellings",
         {decl +
          "  LD DT#1969-12-31-18:00:00.5\n  DT_TO_DATE\n  ST d\n  LD DT#2024-01-15-12:30:15\n"
          "  DATE_AND_TIME_TO_TIME_OF_DAY\n  ST t\n  LD T#1h1ms\n  TIME_TO_TOD\n  ST t2\n"
          "  LD TOD#00:02:00\n  TOD_TO_TIME\n  ST span\n  LD x\n  DT_TO_TOD\n  EQ TOD#00:00:00\n  ST b1\n"
          "END_PROGRAM"},
         1,
         {{"D", "D#1969-12-31"},
          {"T", "TOD#12:30:15"},
          {"T2", "TOD#01:00:00.001"},
          {"SPAN", "t#2m"},
          {"B1", "1"}}},
        {"a block's TOD input: a member's initial value, a formal call and a comparison in the block",
         {"PROGRAM Main\nVAR s : Shift; late : BOOL; END_VAR\n  CAL s(now := TOD#22:15:00)\n  LD s.night\n"
          "  ST late\nEND_PROGRAM",
          "FUNCTION_BLOCK Shift\nVAR_INPUT now : TOD; start : TOD := TOD#22:00:00; END_VAR\n"
          "VAR_OUTPUT night : BOOL; END_VAR\n  LD now\n  GE start\n  ST night\nEND_FUNCTION_BLOCK"},
         1,
         {{"LATE", "1"}, {"S.START", "TOD#22:00:00"}}},
    };
    // Each case runs in a fresh machine with no inputs. DT_TO_DATE of 1969-12-31 18:00:00.5 stays
    // on 1969-12-31, a day before the zero point, and T#1h1ms becomes TOD#01:00:00.001.
    for (const auto& c : cases) {
        ILMachine m;
        ASSERT_TRUE(m.LoadAll(c.texts)) << c.what << ": " << m.Error;
        for (int i = 0; i < c.cycles; ++i)
            m.RunCycle();
        EXPECT_EQ(m.AG.LastRuntimeError().Message, "") << c.what;
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(m.Val(name), value) << c.what << ": " << name;
    }
}

// GET_TIME counts the milliseconds of the day as TIME; TIME_TO_TOD makes it the time of day.
TEST(IecSyntax, GetTimeAsTimeOfDay) {
    ILMachine m;
    ASSERT_TRUE(
        m.Load("PROGRAM Main\nVAR now : TOD; END_VAR\n  GET_TIME\n  TIME_TO_TOD\n  ST now\nEND_PROGRAM"))
        << m.Error;
    // Three whole days plus 45015250 ms. The days are dropped, and 45015250 ms is 12h 30m 15.25s,
    // read back as TOD#12:30:15.25.
    m.Ticks.Set(3 * TIME_OF_DAY_MS + 45015250);
    m.RunCycle();
    EXPECT_EQ(m.AG.LastRuntimeError().Message, "");
    EXPECT_EQ(m.Val("now"), "TOD#12:30:15.25");
}

// The variables start at d = 2024-01-15, t = 20:00 and x = 2024-01-15 00:00. So t + 4h reaches
// midnight, t - 21h falls below it, and d - 2023-12-01 is 45 days.
TEST(IecSyntax, DateAndTimeOfDayRuntimeErrors) {
    // The program loads in every case and the message comes from the cycle. Examples: a DATE has
    // no ADD, and an untyped 5 can neither be compared with nor stored in a date type.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LD t\n  ADD T#4h", "Result out of range"}, // past midnight
        {"LD t\n  SUB T#21h", "Result out of range"},
        {"LD DT#9999-12-31-23:59:59\n  ADD T#1s", "Result out of range"},
        {"LD DT#0001-01-01-00:00:00\n  SUB T#1ms", "Result out of range"},
        {"LD d\n  SUB D#2023-12-01", "Result out of range"}, // 45 days: beyond TIME
        {"LD x\n  SUB DT#2023-01-01-00:00:00", "Result out of range"},
        {"LD d\n  ADD T#1h", "CR expected to be ANY_NUM, TIME, TIME_OF_DAY or DATE_AND_TIME"},
        {"LD t\n  ADD 5", "operand expected to be TIME"},
        {"LD x\n  ADD t", "operand expected to be TIME"},
        {"LD t\n  SUB d", "operand expected to be TIME or of the CR's type"},
        {"LD d\n  SUB T#1h", "Data type mismatch:   CR is DATE, expected TIME"},
        {"LD t\n  GT d", "Data type mismatch:   CR is TIME_OF_DAY, expected DATE"},
        {"LD x\n  EQ i", "Data type mismatch:   CR is DATE_AND_TIME, expected INT"},
        {"LD 5\n  EQ t", "Data type mismatch:   CR is ANY_BIT/ANY_NUM, expected TIME_OF_DAY"},
        {"LD 5\n  ADD d", "Data type mismatch:   CR is ANY_BIT/ANY_NUM, expected DATE"},
        {"LD i\n  ST d", "Data type mismatch:   CR is INT, expected DATE"},
        {"LD 45000\n  ST t", "Data type mismatch:   CR is ANY_BIT/ANY_NUM, expected TIME_OF_DAY"},
        {"LD t\n  ST x", "Data type mismatch:   CR is TIME_OF_DAY, expected DATE_AND_TIME"},
        {"LD t\n  MUL 2", "CR expected to be ANY_NUM or TIME"},
        {"LD t\n  ABS", "CR expected to be ANY_NUM"},
        {"LD d\n  AND TRUE", "CR expected to be ANY_BIT"},
        {"LD T#24h\n  TIME_TO_TOD", "CR value out of range of type TIME_OF_DAY"},
        {"LD d\n  DT_TO_DATE", "Data type mismatch:   CR is DATE, expected DATE_AND_TIME"},
        {"LD 5\n  TIME_TO_TOD", "Data type mismatch:   CR is ANY_BIT/ANY_NUM, expected TIME"},
    };
    for (const auto& [body, message] : cases) {
        ILMachine m;
        ASSERT_TRUE(m.Load("PROGRAM Main\nVAR d : DATE := D#2024-01-15; t : TOD := TOD#20:00:00; x : DT := "
                           "DT#2024-01-15-00:00:00; i : INT; END_VAR\n  " +
                           body + "\nEND_PROGRAM"))
            << m.Error;
        m.RunCycle();
        EXPECT_EQ(m.AG.LastRuntimeError().Message, message) << body;
    }
}

// A DATE_AND_TIME written from outside with a value beyond the year 9999 is refused by the
// conversions, as an integer beyond its type is.
TEST(IecSyntax, DateAndTimeFromOutsideBeyondItsRange) {
    ILMachine m;
    ASSERT_TRUE(
        m.Load("PROGRAM Main\nVAR x : DT; t : TOD; END_VAR\n  LD x\n  DT_TO_TOD\n  ST t\nEND_PROGRAM"))
        << m.Error;
    // The bytes are written straight into x's memory, low byte first, so no compile-time literal
    // check sees the value. DT_TO_DATE's sibling DT_TO_TOD reports it at run time.
    const int32_t adr = m.Find("x").adr;
    for (int i = 0; i < 8; ++i)
        m.AG.SetMemory(adr + i, i == 7 ? 0x80 : 0x00); // INT64_MIN
    m.RunCycle();
    EXPECT_EQ(m.AG.LastRuntimeError().Message, "CR value out of range of type DATE_AND_TIME");
}

// b is (-5 + -1) * -3 = 18, r is -1.5 + -1 = -2.5, q is -2.5 - (-25) = 22.5 and c is 4 / -2 = -2.
// In the second case, the block gives 1 + -3 = -2, and Plus takes 10 from the result as a and -4
// as b, giving 6.
TEST(IecSyntax, NegativeLiteralOperands) {
    const std::vector<FormCase> cases = {
        {"a signed number after an instruction is the untyped literal, as INT#-5 is typed",
         {"PROGRAM Main\nVAR a, b, c : INT; r, q : REAL; l : LREAL; k : BOOL; END_VAR\n"
          "  LD -5\n  ST a\n  LD a\n  ADD -1\n  MUL -3\n  ST b\n  LD -7\n  EQ INT#-7\n  ST k\n"
          "  LD -1.5\n  ADD -1\n  ST r\n  LD r\n  SUB -2.5E1\n  ST q\n  LD LREAL#1.0\n  MUL -0.5\n  ST l\n"
          "  LD +4\n  DIV( -2\n  )\n  ST c\nEND_PROGRAM"},
         1,
         {{"A", "-5"}, {"B", "18"}, {"K", "1"}, {"R", "-2.5"}, {"Q", "22.5"}, {"L", "-0.5"}, {"C", "-2"}}},
        {"in formal lists and a function's arguments",
         {"PROGRAM Main\nVAR o : Off; y, z : INT; END_VAR\n  CAL o(by := -3)\n  LD o.out\n  ST y\n"
          "  LD 10\n  Plus -4\n  ST z\nEND_PROGRAM",
          "FUNCTION_BLOCK Off\nVAR_INPUT by : INT; END_VAR\nVAR_OUTPUT out : INT; END_VAR\n  LD 1\n  ADD by\n"
          "  ST out\nEND_FUNCTION_BLOCK",
          "FUNCTION Plus : INT\nVAR_INPUT a, b : INT; END_VAR\n  LD a\n  ADD b\n  ST Plus\nEND_FUNCTION"},
         1,
         {{"Y", "-2"}, {"Z", "6"}}},
    };
    // This loop runs exactly one cycle and sets no inputs, whatever the cases hold.
    for (const auto& c : cases) {
        ILMachine m;
        ASSERT_TRUE(m.LoadAll(c.texts)) << c.what << ": " << m.Error;
        m.RunCycle();
        EXPECT_EQ(m.AG.LastRuntimeError().Message, "") << c.what;
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(m.Val(name), value) << c.what << ": " << name;
    }

    // The range rules of the untyped literal hold for a negative one.
    ILMachine m;
    // u is a UINT of 3, and the untyped -1 lies outside UINT's range, so the cycle reports it
    // rather than computing 2.
    ASSERT_TRUE(m.Load("PROGRAM Main\nVAR u : UINT := 3; END_VAR\n  LD u\n  ADD -1\n  ST u\nEND_PROGRAM"))
        << m.Error;
    m.RunCycle();
    EXPECT_EQ(m.AG.LastRuntimeError().Message, "Operand literal out of range");
}

// Initial values are in memory right after loading. AG.Reset restores them both for the PROGRAM's
// own variable and for a block member's declared initial value that the program had overwritten.
TEST(IecSyntax, ResetStartsAgainFromTheInitialValues) {
    ILMachine m;
    ASSERT_TRUE(m.LoadAll({"PROGRAM Main\nVAR x : INT := 5; f : Flag; END_VAR\n  LD x\n  ADD 1\n  ST x\n"
                           "  LD FALSE\n  ST f.act\n  CAL f\nEND_PROGRAM",
                           "FUNCTION_BLOCK Flag\nVAR_INPUT act : BOOL := TRUE; END_VAR\n  LD act\n"
                           "END_FUNCTION_BLOCK"}))
        << m.Error;
    EXPECT_EQ(m.Val("X"), "5"); // before the first cycle, as the watch window shows it
    EXPECT_EQ(m.Val("F.ACT"), "1");
    // Over two cycles x goes 5, 6, 7, and the program sets f.act FALSE before each CAL.
    m.RunCycle();
    m.RunCycle();
    EXPECT_EQ(m.Val("X"), "7");
    EXPECT_EQ(m.Val("F.ACT"), "0");
    m.AG.Reset();
    EXPECT_EQ(m.Val("X"), "5");
    EXPECT_EQ(m.Val("F.ACT"), "1");
}

struct ErrorCase {
    std::string text;
    std::string message;
    int32_t line, column;
};

// A comment that is never closed is reported at the line where it opens, column 0.
TEST(IecSyntax, ErrorsNameWhatIsWrong) {
    // head declares BOOLs a and b, an INT k and a TON t. So IN := k and PT := 5 give type
    // mismatches against TON's BOOL and TIME inputs.
    const std::string head = "PROGRAM Main\nVAR a, b : BOOL; k : INT; t : TON; END_VAR\n";
    const std::vector<ErrorCase> cases = {
        {"PROGRAM Main\nVAR LINT : INT; END_VAR\nLD 1\nEND_PROGRAM",
         "'LINT' is a reserved word and cannot name a variable", 1, 8},
        {"PROGRAM Main\nVAR x, ton : INT; END_VAR\nLD 1\nEND_PROGRAM",
         "'ton' is a reserved word and cannot name a variable", 1, 10},
        {"PROGRAM Main\nVAR\n  x : INT;\n  TRUE : BOOL;\nEND_VAR\nLD 1\nEND_PROGRAM",
         "'TRUE' is a reserved word and cannot name a variable", 3, 6},
        {head + "  LD a\n  AND( b\n  ST a\nEND_PROGRAM", "'(' without a matching ')'", 3, 6},
        {head + "  LD a\n  AND(\n  LD b\n  OR( a\n  )\n  ST a\nEND_PROGRAM", "'(' without a matching ')'", 3,
         6},
        {head + "  LD a\n  )\n  ST a\nEND_PROGRAM", "')' without a matching '('", 3, 3},
        {head + "  LD a\n  AND( b\n  )\n  )\nEND_PROGRAM", "')' without a matching '('", 5, 3},
        {"PROGRAM Main\nVAR CONSTANT k : INT := 1; END_VAR\n  LD 2\n  ST k\nEND_PROGRAM",
         "'k' is a CONSTANT and cannot be written", 3, 6},
        {"PROGRAM Main\nVAR CONSTANT k : BOOL := TRUE; END_VAR\nVAR t : TON; END_VAR\n  CAL t(Q => "
         "k)\nEND_PROGRAM",
         "'k' is a CONSTANT and cannot be written", 3, 14},
        {"PROGRAM Main\nVAR CONSTANT k : INT; END_VAR\n  LD 1\nEND_PROGRAM",
         "A CONSTANT needs an initial value (':=')", 1, 20},
        {"PROGRAM Main\nVAR s : SINT := 200; END_VAR\n  LD 1\nEND_PROGRAM",
         "Initial value out of the range of SINT", 1, 19},
        {"PROGRAM Main\nVAR s : TIME := 5; END_VAR\n  LD 1\nEND_PROGRAM",
         "Literal of type TIME expected as initial value", 1, 17},
        {"PROGRAM Main\nVAR s : INT := x; END_VAR\n  LD 1\nEND_PROGRAM",
         "Literal of type INT expected as initial value", 1, 16},
        {"PROGRAM Main\nVAR t : TON := (ET := T#1s); END_VAR\n  LD 1\nEND_PROGRAM", "Input of TON expected",
         1, 18},
        {"PROGRAM Main\n(* never closed\nVAR x : INT; END_VAR\n", "'*)' (end of comment) expected", 1, 0},
        {head + "  CAL t(IN := a,\n  XY := T#1s)\nEND_PROGRAM", "'XY' is no input or output of TON", 3, 4},
        {head + "  CAL t(Q := a)\nEND_PROGRAM", "'Q' is an output: use '=>'", 2, 10},
        {head + "  CAL t(PT := 5)\nEND_PROGRAM", "Type mismatch: PT is TIME, the operand is ANY_BIT/ANY_NUM",
         2, 15},
        {head + "  CAL t(IN := k)\nEND_PROGRAM", "Type mismatch: IN is BOOL, the operand is INT", 2, 15},
        {head + "  CAL t(IN := a\nEND_PROGRAM", "',' or ')' expected", 3, 0},
        {head + "  CAL t(IN := a,\n", "'(' without a matching ')'", 2, 8},
        {"PROGRAM Main\nVAR g : G; END_VAR\n  CAL g\nEND_PROGRAM", "Unknown type identifier", 1, 9},
        {"PROGRAM Main\nVAR_GLOBAL x : INT; END_VAR\n  LD 1\nEND_PROGRAM",
         "VAR_GLOBAL is not supported yet: declare the variable in the PROGRAM and pass it as an input", 1,
         10},
        {"PROGRAM Main\nVAR x : ARRAY[1..3] OF INT; END_VAR\n  LD 1\nEND_PROGRAM",
         "ARRAY is not supported yet", 1, 13},
        {"PROGRAM Main\nVAR x : STRING; END_VAR\n  LD 1\nEND_PROGRAM",
         "STRING variables and operations are not supported yet", 1, 14},
        {"TYPE Pt : STRUCT x : INT; END_STRUCT END_TYPE\nPROGRAM Main\n  LD 1\nEND_PROGRAM",
         "Data type declarations (TYPE, STRUCT) are not supported yet", 0, 4},
        {"PROGRAM Main\nVAR RETAIN x : INT; END_VAR\n  LD 1\nEND_PROGRAM",
         "RETAIN variables are not supported yet", 1, 10},
        {"PROGRAM Main\nVAR d : DATE; END_VAR\n  LD D#2024-02-30\n  ST d\nEND_PROGRAM",
         "Invalid date: February 2024 has 29 days", 2, 17},
        {"PROGRAM Main\nVAR t : TOD; END_VAR\n  LD t\n  GT TOD#25:00:00\nEND_PROGRAM",
         "Invalid time of day: hour 25 (0 to 23)", 3, 17},
        {"PROGRAM Main\nVAR x : DT := DT#2024-01-15; END_VAR\n  LD 1\nEND_PROGRAM",
         "DATE_AND_TIME literal expected as DT#yyyy-mm-dd-hh:mm:ss", 1, 27},
        {"PROGRAM Main\nVAR t : TOD := D#2024-01-01; END_VAR\n  LD 1\nEND_PROGRAM",
         "Literal of type TIME_OF_DAY expected as initial value", 1, 27},
        {"PROGRAM Main\nVAR d : DATE := 5; END_VAR\n  LD 1\nEND_PROGRAM",
         "Literal of type DATE expected as initial value", 1, 17},
        {"PROGRAM Main\nVAR d : DATE; i : INT; END_VAR\n  LD i\n  INT_TO_DATE\nEND_PROGRAM",
         "Conversion not supported: the date conversions are DT_TO_DATE, DT_TO_TOD, TIME_TO_TOD and "
         "TOD_TO_TIME",
         3, 13},
        {head + "  CAL t(PT := TOD#01:00:00)\nEND_PROGRAM",
         "Type mismatch: PT is TIME, the operand is TIME_OF_DAY", 2, 26},
        {head + "  LD - 5\nEND_PROGRAM", "Unknown identifier", 2, 6},
    };
    // Each text compiles as a one-file project. Only failure, message, line and column are
    // checked.
    for (const auto& c : cases) {
        Project p(c.text);
        auto r = p.Compile();
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_EQ(r.column, c.column) << c.text;
    }

    // An untyped number is no time of day, in a formal list either.
    Project p(
        {{"main.il", "PROGRAM Main\nVAR s : Shift; END_VAR\n  CAL s(now := 5)\nEND_PROGRAM"},
         {"shift.il", "FUNCTION_BLOCK Shift\nVAR_INPUT now : TOD; END_VAR\n  LD now\nEND_FUNCTION_BLOCK"}});
    // Only the message and line are checked here. The untyped 5 matches no TOD input even in a
    // named list, and the line is main.il's CAL line, counted from 0.
    auto r = p.Compile();
    EXPECT_EQ(r.message, "Type mismatch: NOW is TIME_OF_DAY, the operand is ANY_BIT/ANY_NUM");
    EXPECT_EQ(r.line, 2);
}

// In a PROGRAM a direct address is a byte of its frame, which starts at byte 0; a called block's
// frame lies elsewhere, so there it is an absolute address.
TEST(IecSyntax, DirectAddressOperandsInABlockAreAbsolute) {
    // Both LD %IX0.1 lines compile to bit 1. The block's load is SRC_ABSOLUTE with byte 0, while
    // the program's is SRC_MEMORY, relative to its frame.
    Project p(
        Files{{"main.il", "PROGRAM Main\nVAR x : B; END_VAR\n  LD %IX0.1\n  CAL x\nEND_PROGRAM"},
              {"b.il", "FUNCTION_BLOCK B\nVAR o : BOOL; END_VAR\n  LD %IX0.1\n  ST o\nEND_FUNCTION_BLOCK"}});
    auto r = p.Compile();
    ASSERT_TRUE(r.ok) << r;
    // File(1) is b.il, the second file given, and its first instruction is the LD.
    const TAWLCommand& inBlock = p.File(1).Code[0];
    EXPECT_EQ(inBlock.MicroCmd, OP_LD | SRC_ABSOLUTE);
    EXPECT_EQ(inBlock.ByteAdr, 0);
    EXPECT_EQ(inBlock.BitAdr, 1);
    const TAWLCommand& inProgram = p.Main().Code[1];
    EXPECT_EQ(inProgram.MicroCmd, OP_LD | SRC_MEMORY);
    EXPECT_EQ(inProgram.BitAdr, 1);
}

// ---------------------------------------------------------------------------------------------
// The shipped examples in the standard's spelling: declarations with ';' on one line, the first
// block on the header's line, bit variables at direct addresses replaced by their addresses in
// the code, "LD x / ST inst.in / CAL inst" as a formal call over lines, the opening comments as
// one comment. Both spellings must leave the memory alike after every cycle.

std::string IecSpelling(const std::string& dialect) {
    // getline splits on '\n'. A last line without '\n' is still kept, and a trailing '\r' is
    // removed in the loop below.
    std::vector<std::string> lines;
    {
        std::istringstream in(dialect);
        std::string l;
        while (std::getline(in, l))
            lines.push_back(l);
    }
    std::vector<std::string> out;
    // Filled in the first pass and used only in the second, to replace names in the code.
    std::map<std::string, std::string> addresses; // bit variables at direct addresses
    // Matches the trimmed declaration line, which must end right after BOOL. A declaration with a
    // ';', a comment or an address with more than one digit after the dot does not match, and its
    // name stays in the code.
    const std::regex bitAt(R"(^\s*(\w+)\s+AT\s+(%[IQM]X\d+\.\d)\s*:\s*BOOL\s*$)");
    // The operand may hold '%', '.' and '#', so LD %IX0.1, LD T#5s and LD a.b all match. A line
    // with a trailing comment does not.
    const std::regex ldLine(R"(^\s*LD\s+([%\w.#]+)\s*$)");
    const std::regex stMember(R"(^\s*ST\s+(\w+)\.(\w+)\s*$)");
    const std::regex calLine(R"(^\s*CAL\s+(\w+)\s*$)");
    // inVar is true between an opening keyword line and its END_VAR. headerDone turns true after
    // the first block of the text, so only that block can join the header line.
    bool inVar = false, headerDone = false;
    std::string block;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        // t is the trimmed copy used for every comparison. The untrimmed l is what gets copied to
        // the output.
        const std::string t = std::regex_replace(l, std::regex(R"(^\s+|\s+$)"), "");
        // Only VAR, VAR_INPUT or VAR_OUTPUT alone on a line opens a block. Other kinds, or a
        // keyword with text after it, are copied as they stand.
        if (!inVar && (t == "VAR" || t == "VAR_INPUT" || t == "VAR_OUTPUT")) {
            inVar = true;
            block = t;
            continue;
        }
        if (inVar) {
            if (t == "END_VAR") {
                inVar = false;
                block += " END_VAR";
                // The first block joins the header only if the last output line starts with
                // PROGRAM. For example, "PROGRAM Main", then "VAR", "x : INT" and "END_VAR" become
                // "PROGRAM Main VAR x : INT; END_VAR".
                if (!headerDone && !out.empty() && out.back().rfind("PROGRAM", 0) == 0)
                    out.back() += " " + block;
                else
                    out.push_back(block);
                headerDone = true;
                continue;
            }
            std::smatch m;
            if (std::regex_match(t, m, bitAt))
                addresses[m[1]] = m[2];
            // Each declaration line gets a ';' appended, so the dialect's declarations are
            // expected without one.
            block += " " + t + ";";
            continue;
        }
        // A comment line right after another: one comment over both lines.
        if (!out.empty() && t.rfind("(*", 0) == 0 && out.back().size() >= 2 &&
            out.back().compare(out.back().size() - 2, 2, "*)") == 0 && out.back().rfind("(*", 0) == 0) {
            out.back().resize(out.back().size() - 2);
            out.push_back("  " + t.substr(2));
            continue;
        }
        out.push_back(l);
    }
    // Addresses for the bit variables in the code.
    for (std::string& l : out) {
        // Declaration lines keep their names. These are a line starting with VAR, or one
        // containing " VAR ", as the header with its joined block does.
        if (l.find(" VAR ") != std::string::npos || l.rfind("VAR", 0) == 0)
            continue;
        for (const auto& [name, adr] : addresses)
            l = std::regex_replace(l, std::regex("\\b" + name + "\\b(?!\\.)"), adr);
    }
    // LD/ST pairs into the members of an instance right before its CAL: a formal call.
    std::vector<std::string> result;
    for (size_t i = 0; i < out.size(); ++i) {
        // From line i, consecutive LD value / ST inst.member pairs are collected for one instance.
        // A pair naming another instance ends the run.
        size_t j = i;
        std::vector<std::string> params;
        std::string inst;
        std::smatch ld, st;
        while (j + 1 < out.size() && std::regex_match(out[j], ld, ldLine) &&
               std::regex_match(out[j + 1], st, stMember) && (inst.empty() || st[1] == inst)) {
            inst = st[1];
            params.push_back(std::string(st[2]) + " := " + std::string(ld[1]));
            j += 2;
        }
        std::smatch cal;
        // A run becomes a formal call only when CAL inst follows directly. For example, LD go, ST
        // t.IN, LD T#1s, ST t.PT, CAL t gives "CAL t(", "IN := go," and "PT := T#1s)". Otherwise
        // only line i is copied, and the scan resumes at i + 1.
        if (!params.empty() && j < out.size() && std::regex_match(out[j], cal, calLine) && cal[1] == inst) {
            result.push_back("    CAL " + inst + "(");
            for (size_t k = 0; k < params.size(); ++k)
                result.push_back("        " + params[k] + (k + 1 < params.size() ? "," : ")"));
            // Setting i to the CAL line lets the loop's ++i step past it.
            i = j;
            continue;
        }
        result.push_back(out[i]);
    }
    std::string text;
    for (const std::string& l : result)
        text += l + "\n";
    return text;
}

// Each example is loaded in both spellings and driven with the same pseudo-random input bits for
// 4000 cycles. After every cycle, the runtime error messages and the whole DMemory are compared.
TEST(IecSyntax, ShippedExamplesRunAlikeInBothSpellings) {
    for (const char* name : {"crossing", "garage_door", "tank", "traffic_light"}) {
        std::vector<std::string> lines;
        const std::string path = std::string(KORVO_SOURCE_DIR "/examples/") + name + "/" + name + ".il";
        ASSERT_TRUE(ReadTextLines(path, lines)) << path;
        std::string dialect;
        for (const std::string& l : lines)
            dialect += l + "\n";
        const std::string iec = IecSpelling(dialect);
        // Fails if IecSpelling changed nothing, which would turn the comparison into one text
        // against itself.
        ASSERT_NE(iec, dialect);
        EXPECT_NE(iec.find(" := "), std::string::npos) << name; // at least one formal call

        ILMachine a, b;
        ASSERT_TRUE(a.Load(dialect)) << name << ": " << a.Error;
        ASSERT_TRUE(b.Load(iec)) << name << ": " << b.Error << "\n" << iec;
        // A fixed seed makes every run of the test feed the same input sequence.
        uint32_t seed = 12345;
        uint8_t inputs = 0;
        for (int cycle = 1; cycle <= 4000; ++cycle) {
            // This is a linear congruential step. When (seed >> 16) % 8 is 0, about one cycle in
            // eight, one of input bits 0 to 5, chosen by (seed >> 20) % 6, is flipped.
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 8 == 0)
                inputs = uint8_t(inputs ^ (1u << ((seed >> 20) % 6)));
            // Both machines get the same input byte 0 before the cycle.
            a.AG.SetMemory_IQBuf(0, inputs);
            b.AG.SetMemory_IQBuf(0, inputs);
            a.RunCycle(50);
            b.RunCycle(50);
            ASSERT_EQ(a.AG.LastRuntimeError().Message, b.AG.LastRuntimeError().Message)
                << name << " cycle " << cycle;
            // The first differing cycle stops the test, naming the example and the cycle.
            ASSERT_TRUE(a.AG.Data->DMemory == b.AG.Data->DMemory) << name << " cycle " << cycle;
        }
    }
}

} // namespace
