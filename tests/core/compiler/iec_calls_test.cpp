// Calls in the standard's spelling beyond plain inputs and outputs: VAR_IN_OUT bound by reference
// in formal call lists of blocks and functions, direct addresses inside called POUs, initial values
// of a function's variables and inputs. Each form is compiled and run; the errors name what is wrong
// and where.
#include "compiler_util.h"
#include "softplc_il.h"

#include "compiler/literals.h"

#include <gtest/gtest.h>

#include <map>

using namespace korvo;
using namespace korvo::test;

namespace {

// Blocks and functions the cases share.
const char* const kSwap = "FUNCTION_BLOCK Swap\nVAR_IN_OUT x, y : INT; END_VAR\nVAR t : INT; END_VAR\n"
                          "  LD x\n  ST t\n  LD y\n  ST x\n  LD t\n  ST y\nEND_FUNCTION_BLOCK";
// Adds 1 through a, then 10 through b: bound to one variable, b sees a's write.
const char* const kBump = "FUNCTION_BLOCK Bump\nVAR_IN_OUT a, b : INT; END_VAR\n"
                          "  LD a\n  ADD 1\n  ST a\n  LD b\n  ADD 10\n  ST b\nEND_FUNCTION_BLOCK";
// LDN q then ST q inverts the bound BOOL on every call. The BOOL case runs three cycles, so each
// bound bit goes 0, 1, 0, 1 and ends set.
const char* const kToggle = "FUNCTION_BLOCK Toggle\nVAR_IN_OUT q : BOOL; END_VAR\n"
                            "  LDN q\n  ST q\nEND_FUNCTION_BLOCK";
// Passes its own VAR_IN_OUT on to a block and to a function.
const char* const kOuter = "FUNCTION_BLOCK Outer\nVAR_IN_OUT v : INT; END_VAR\nVAR inner : Bump; END_VAR\n"
                           "  CAL inner(a := v, b := v)\n  Dbl(n := v)\n  ST v\nEND_FUNCTION_BLOCK";
// Doubles its VAR_IN_OUT and returns the old value.
const char* const kDbl = "FUNCTION Dbl : INT\nVAR_IN_OUT n : INT; END_VAR\nVAR old : INT; END_VAR\n"
                         "  LD n\n  ST old\n  MUL 2\n  ST n\n  LD old\n  ST Dbl\nEND_FUNCTION";

// One run case: its texts are loaded together and run for the given number of cycles, then each
// expected value is compared as text.
struct FormCase {
    const char* what;
    std::vector<std::string> texts; // the PROGRAM first
    // Number of RunCycle calls. Values that change on every cycle, such as the toggles, depend on
    // it.
    int cycles;
    // Keys starting with '%' are read back from memory as direct addresses. All others go through
    // Val by variable or member name, e.g. K.H.
    std::map<std::string, std::string> expected; // values after the cycles, as the watch window shows
    // Maps a byte index in the input buffer to its value. In the direct address case, bytes 2 and
    // 3 hold 0x34 and 0x12, which %IW2 reads as 4660, low byte first.
    std::map<int, uint8_t> inputs = {};          // input bytes set from outside before cycle 1
};

// In the positional case, TRUE, FALSE, 10 go to CTU's inputs and q, n receive its outputs in
// declaration order, so one count gives N=1 and Q=0. Swap(a, b) exchanges 3 and 5. Lin(2, 3) uses
// d's initial 100, giving 106, while Lin(2, 3, 4) gives 10.
TEST(IecCalls, FormsCompileAndRun) {
    // Swapping a=1, b=2, then b, c, then c, a ends with A=1, B=3, C=2; the named order y := a, x
    // := c does not matter. Cnt returns 101 and 102 in the second cycle too, so n starts again at
    // 100 on each call. CALC after LD FALSE skips the whole call, so a and b keep 3 and 7.
    const std::vector<FormCase> cases = {
        {"a block exchanges the caller's variables through its VAR_IN_OUTs",
         {"PROGRAM Main\nVAR a, b : INT; s : Swap; END_VAR\n  LD 3\n  ST a\n  LD 7\n  ST b\n"
          "  CAL s(x := a,\n        y := b)\nEND_PROGRAM",
          kSwap},
         1,
         {{"A", "7"}, {"B", "3"}}},
        {"one instance bound to other variables in each call of a cycle",
         {"PROGRAM Main\nVAR a, b, c : INT; s : Swap; END_VAR\n  LD 1\n  ST a\n  LD 2\n  ST b\n  LD 3\n  ST "
          "c\n"
          "  CAL s(x := a, y := b)\n  CAL s(x := b, y := c)\n  CAL s(y := a, x := c)\nEND_PROGRAM",
          kSwap},
         1,
         {{"A", "1"}, {"B", "3"}, {"C", "2"}}},
        {"one variable bound twice sees its own writes",
         {"PROGRAM Main\nVAR v, w, z : INT; k : Bump; END_VAR\n  LD 5\n  ST v\n  CAL k(a := v, b := v)\n"
          "  CAL k(a := w, b := z)\nEND_PROGRAM",
          kBump},
         1,
         {{"V", "16"}, {"W", "1"}, {"Z", "10"}}},
        {"BOOL references reach the bit: a variable, an output bit, a marker bit",
         {"PROGRAM Main\nVAR f : BOOL; o AT %QX1.3 : BOOL; t1, t2, t3 : Toggle; END_VAR\n"
          "  CAL t1(q := f)\n  CAL t2(q := o)\n  CAL t3(q := %MX2.6)\nEND_PROGRAM",
          kToggle},
         3,
         {{"F", "1"}, {"O", "1"}, {"%QB1", "8"}, {"%MB2", "64"}}},
        {"bound to a variable at an address and to an instance's member",
         {"PROGRAM Main\nVAR w AT %MW4 : INT; s : Swap; k : Hold; END_VAR\n  LD 40\n  ST w\n  LD 2\n"
          "  ST k.h\n  CAL s(x := w, y := k.h)\nEND_PROGRAM",
          kSwap, "FUNCTION_BLOCK Hold\nVAR_INPUT h : INT; END_VAR\n  LD h\nEND_FUNCTION_BLOCK"},
         1,
         {{"W", "2"}, {"K.H", "40"}}},
        {"a function's VAR_INPUT, VAR_IN_OUT and its value",
         {"PROGRAM Main\nVAR a, r : INT; END_VAR\n  LD 21\n  ST a\n  Dbl(n := a)\n  ST r\nEND_PROGRAM", kDbl},
         1,
         {{"A", "42"}, {"R", "21"}}},
        {"a block passes its VAR_IN_OUT on to a block and to a function",
         {"PROGRAM Main\nVAR v : INT; o : Outer; END_VAR\n  LD 1\n  ST v\n  CAL o(v := v)\nEND_PROGRAM",
          kOuter, kBump, kDbl},
         1,
         {{"V", "12"}}}, // 1 + 1 + 10 = 12 (bound twice), doubled to 24 by Dbl, then its value 12 stored
        {"CALC skips the bindings with the call",
         {"PROGRAM Main\nVAR a, b : INT; s : Swap; END_VAR\n  LD 3\n  ST a\n  LD 7\n  ST b\n  LD FALSE\n"
          "  CALC s(x := a, y := b)\nEND_PROGRAM",
          kSwap},
         1,
         {{"A", "3"}, {"B", "7"}}},
        {"direct addresses inside a block and a function are the process image's",
         {"PROGRAM Main\nVAR dev : Io; r : INT; END_VAR\n  CAL dev\n  ReadIw(k := 1)\n  ST r\nEND_PROGRAM",
          "FUNCTION_BLOCK Io\nVAR n : WORD; END_VAR\n  LD %IX0.1\n  ST %QX0.2\n  LD %IW2\n  ST %MW6\n"
          "  ST n\nEND_FUNCTION_BLOCK",
          "FUNCTION ReadIw : INT VAR_INPUT k : INT; END_VAR\n  LD %IW2\n  WORD_TO_INT\n  ADD k\n  ST ReadIw\n"
          "END_FUNCTION"},
         1,
         {{"%QX0.2", "1"}, {"%MW6", "4660"}, {"DEV.N", "4660"}, {"R", "4661"}},
         {{0, 0x02}, {2, 0x34}, {3, 0x12}}},
        {"a function's variables start from their initial values at every call",
         {"PROGRAM Main\nVAR a, b : INT; END_VAR\n  LD 1\n  Cnt\n  ST a\n  LD 2\n  Cnt\n  ST b\nEND_PROGRAM",
          "FUNCTION Cnt : INT\nVAR_INPUT i : INT; END_VAR\nVAR n : INT := 100; ok : BOOL := TRUE; "
          "r : REAL := 0.5; END_VAR\n  LD r\n  ADD 0.5\n  ST r\n  LD ok\n  JMPC skip\n  LD 0\n  ST n\n"
          "skip:\n  LD n\n  ADD i\n  ST n\n  LD FALSE\n  ST ok\n  LD n\n  ST Cnt\nEND_FUNCTION"},
         2,
         {{"A", "101"}, {"B", "102"}}},
        {"an input not passed takes its declared initial value, in both call forms",
         {"PROGRAM Main\nVAR a, b, c, d : INT; END_VAR\n  Scale(x := 2)\n  ST a\n  Scale(x := 2, k := 3)\n"
          "  ST b\n  LD 4\n  Scale\n  ST c\n  LD 4\n  Scale 5\n  ST d\nEND_PROGRAM",
          "FUNCTION Scale : INT\nVAR_INPUT x : INT; k : INT := 7; END_VAR\n  LD x\n  MUL k\n  ST Scale\n"
          "END_FUNCTION"},
         1,
         {{"A", "14"}, {"B", "6"}, {"C", "28"}, {"D", "20"}}},
        {"lists without names: parameters in the order of their declaration",
         {"PROGRAM Main\nVAR c : CTU; q : BOOL; n, a, b, r, u : INT; s : Swap; END_VAR\n  LD 3\n  ST a\n  LD "
          "5\n"
          "  ST b\n  CAL c(TRUE, FALSE, 10, q, n)\n  CAL s(a, b)\n  Lin(2, 3)\n  ST r\n  Lin(2, 3, 4)\n  ST "
          "u\n"
          "END_PROGRAM",
          kSwap,
          "FUNCTION Lin : INT\nVAR_INPUT x, k : INT; d : INT := 100; END_VAR\n  LD x\n  MUL k\n  ADD d\n"
          "  ST Lin\nEND_FUNCTION"},
         1,
         {{"N", "1"}, {"Q", "0"}, {"C.PV", "10"}, {"A", "5"}, {"B", "3"}, {"R", "106"}, {"U", "10"}}},
    };
    // Each case gets its own ILMachine, so nothing carries over. A failed load stops the whole
    // test at that case and prints the compiler's error.
    for (const auto& c : cases) {
        ILMachine m;
        ASSERT_TRUE(m.LoadAll(c.texts)) << c.what << ": " << m.Error;
        // Inputs are written once, before any cycle runs.
        for (const auto& [index, value] : c.inputs)
            m.AG.SetMemory_IQBuf(index, value);
        for (int i = 0; i < c.cycles; ++i)
            m.RunCycle();
        // An empty LastRuntimeError message is the check that running raised no error.
        EXPECT_EQ(m.AG.LastRuntimeError().Message, "") << c.what;
        for (const auto& [name, value] : c.expected) {
            // A name with '%' is a direct address. GetDirectAdr parses it without the '%' into
            // address, bit and type, and the value at adr is formatted with DTDEC. For example,
            // %QB1 with bit 3 set reads 8, and %MB2 with bit 6 set reads 64.
            if (name[0] == '%') {
                int32_t adr = 0, type = 0, adrType = 0;
                uint8_t bit = 0;
                int16_t bits = 0;
                ASSERT_TRUE(GetDirectAdr(name.substr(1), adr, bit, bits, type, adrType)) << name;
                EXPECT_EQ(GetValString(adrType, DTDEC, bit, m.AG.GetMemory64(adr)), value)
                    << c.what << ": " << name;
            } else {
                // Other names, including instance members such as DEV.N, are read through Val.
                EXPECT_EQ(m.Val(name), value) << c.what << ": " << name;
            }
        }
    }
}

struct ErrorCase {
    std::vector<std::string> texts; // main.il first
    std::string message;
    int32_t line, column;
};

TEST(IecCalls, ErrorsNameWhatIsWrong) {
    // d as DINT supplies the width mismatch against Swap's INT, and s is the Swap instance the
    // call cases bind, so most cases differ only in their call line.
    const std::string head = "PROGRAM Main\nVAR a, b : INT; d : DINT; f : BOOL; s : Swap; END_VAR\n";
    // konst adds a CONSTANT k of the right type, so the only fault left in binding it is that it
    // cannot be written.
    const std::string konst =
        "PROGRAM Main\nVAR CONSTANT k : INT := 1; END_VAR\nVAR a : INT; s : Swap; END_VAR\n";
    // Positional lists bind by declaration order. CAL s(a, 5) puts 5 on y and fails just as the
    // named y := 5 does. Five values for TON exceed its four parameters.
    const std::vector<ErrorCase> cases = {
        {{"PROGRAM Main\nVAR_IN_OUT x : INT; END_VAR\n  LD 1\nEND_PROGRAM"},
         "VAR_IN_OUT is allowed in a FUNCTION_BLOCK or FUNCTION: a PROGRAM has no caller to bind it",
         1,
         10},
        {{head + "  CAL s\nEND_PROGRAM",
          "FUNCTION_BLOCK Swap\nVAR_IN_OUT t : TON; END_VAR\n  LD 1\nEND_FUNCTION_BLOCK"},
         "A VAR_IN_OUT of a function block type is not supported yet",
         1,
         15},
        {{head + "  CAL s\nEND_PROGRAM",
          "FUNCTION_BLOCK Swap\nVAR_IN_OUT x : INT := 1; END_VAR\n  LD x\nEND_FUNCTION_BLOCK"},
         "A VAR_IN_OUT has no initial value: it names the variable the caller binds",
         1,
         19},
        {{head + "  CAL s\nEND_PROGRAM", kSwap},
         "A VAR_IN_OUT must be bound in every call: CAL S(X := variable)",
         2,
         7},
        {{head + "  CAL s(x := a)\nEND_PROGRAM", kSwap},
         "A VAR_IN_OUT must be bound in every call: CAL S(Y := variable)",
         2,
         7},
        {{head + "  CAL s(x := a, y := 5)\nEND_PROGRAM", kSwap},
         "A VAR_IN_OUT is bound to a variable, not a literal: Y := 5",
         2,
         21},
        {{konst + "  CAL s(x := a,\n        y := k)\nEND_PROGRAM", kSwap},
         "A CONSTANT cannot be bound to a VAR_IN_OUT: Y := K",
         4,
         13},
        {{head + "  CAL s(x := a, y := d)\nEND_PROGRAM", kSwap},
         "Type mismatch: Y is INT, the operand is DINT",
         2,
         22},
        {{head + "  CAL s(x := a, y := %MX0.1)\nEND_PROGRAM", kSwap},
         "Type mismatch: Y is INT, the operand is BOOL",
         2,
         27},
        {{head + "  CAL s(x := a, y => b)\nEND_PROGRAM", kSwap},
         "A VAR_IN_OUT is bound with ':=', not '=>': Y",
         2,
         18},
        {{head + "  CAL s(x := a, x := b)\nEND_PROGRAM", kSwap},
         "A parameter is named twice in the call: X",
         2,
         16},
        {{head + "  LD s.x\nEND_PROGRAM", kSwap},
         "A VAR_IN_OUT cannot be used outside its block; use the variable bound to it: S.X",
         2,
         7},
        {{head + "  LD 1\n  ST s.y\nEND_PROGRAM", kSwap},
         "A VAR_IN_OUT cannot be used outside its block; use the variable bound to it: S.Y",
         3,
         7},
        {{head + "  LD 1\n  Dbl\n  ST a\nEND_PROGRAM", kDbl, kSwap},
         "A VAR_IN_OUT must be bound in every call: Dbl(N := variable)",
         3,
         5},
        {{head + "  Dbl()\n  ST a\nEND_PROGRAM", kDbl, kSwap},
         "A VAR_IN_OUT must be bound in every call: Dbl(N := variable)",
         2,
         5},
        {{"PROGRAM Main\nVAR t : TON; a : BOOL; e : TIME; END_VAR\n  CAL t(a, T#1s, a, e, a)\nEND_PROGRAM"},
         "Too many values in the call: TON has 4 parameters",
         2,
         23},
        {{head + "  CAL s(a, 5)\nEND_PROGRAM", kSwap},
         "A VAR_IN_OUT is bound to a variable, not a literal: Y := 5",
         2,
         11},
        {{"PROGRAM Main\nVAR t : TON; END_VAR\n  CAL t(EN := TRUE, IN := TRUE)\nEND_PROGRAM"},
         "EN and ENO are not supported yet",
         2,
         8},
        {{head + "  Fn()\n  ST a\nEND_PROGRAM",
          "FUNCTION Fn : INT\nVAR t : TON := (PT := T#1s); END_VAR\n  LD 1\n  ST Fn\nEND_FUNCTION", kSwap},
         "Initial values of an instance in a FUNCTION are not supported yet",
         1,
         15},
    };
    for (const auto& c : cases) {
        Files files;
        for (size_t i = 0; i < c.texts.size(); ++i)
            files.push_back({i == 0 ? "main.il" : "f" + std::to_string(i) + ".il", c.texts[i]});
        Project p(files);
        auto r = p.Compile();
        // The compile must fail. Messages, lines and columns are compared exactly, so rewording an
        // error breaks its case here.
        EXPECT_FALSE(r.ok) << c.texts[0];
        EXPECT_EQ(r.message, c.message) << c.texts[0];
        EXPECT_EQ(r.line, c.line) << c.message;
        EXPECT_EQ(r.column, c.column) << c.message;
    }
}

} // namespace
