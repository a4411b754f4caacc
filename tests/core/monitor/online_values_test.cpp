// Online values: the CR after each line of the current cycle, per POU, through calls and returns;
// cleared at a new cycle and when leaving step mode.
#include "debug_util.h"
#include "softplc_il.h"

#include "monitor/online_values.h"

#include <gtest/gtest.h>

#include <map>

using namespace korvo;
using namespace korvo::test;

namespace {

std::map<int32_t, std::string> Texts(const TOnlineValues& v, int32_t pou) {
    std::map<int32_t, std::string> out;
    for (const auto& l : v.Lines(pou))
        out[l.Line] = l.Text();
    return out;
}

TEST(OnlineValues, LinesOfTheCycleThroughACall) {
    DebugRig rig;
    TOnlineValues values(rig.ag);
    rig.ag.AddConnector(&values);
    rig.ag.SetMode(MM_STEP);
    rig.ag.Clock(); // input phase
    EXPECT_TRUE(values.Empty());
    rig.ag.Clock(); // 6 LD X
    rig.ag.Clock(); // 7 ADD 1
    EXPECT_EQ(Texts(values, rig.mainPOU), (std::map<int32_t, std::string>{{6, "INT 0"}, {7, "INT 1"}}));
    while (rig.ag.RunningPOUNum != 2) // through 11 CAL F into the block
        rig.ag.Clock();
    EXPECT_EQ(Texts(values, rig.mainPOU).count(11), 0u) << "the call line is not done yet";
    rig.ag.StepOut(); // the block's lines, the return, the call line done
    EXPECT_EQ(Texts(values, rig.adderPOU),
              (std::map<int32_t, std::string>{{7, "INT 1"}, {8, "INT 2"}, {9, "INT 2"}}));
    const auto main = Texts(values, rig.mainPOU);
    EXPECT_EQ(main.at(11), "INT 1") << "the caller's CR after the call";
    EXPECT_EQ(main.at(10), "INT 1");
    rig.ag.Cycle(); // to the end of the cycle
    EXPECT_EQ(Texts(values, rig.mainPOU).at(13), "INT 2");
    rig.ag.Clock(); // the next cycle's input phase clears
    EXPECT_TRUE(values.Empty());
    rig.ag.Clock();
    EXPECT_EQ(Texts(values, rig.mainPOU), (std::map<int32_t, std::string>{{6, "INT 1"}}));
    rig.ag.SetMode(MM_RUN);
    EXPECT_TRUE(values.Empty()) << "leaving step mode clears";
    rig.ag.RemoveConnector(&values);
}

// Fed only part of the time (the IDE stops feeding while the values are switched off): after a
// restart nothing old is shown, and the lines begun after it are recorded at the right level.
TEST(OnlineValues, RestartFollowsFromThePresentPosition) {
    DebugRig rig;
    TOnlineValues values(rig.ag);
    rig.ag.AddConnector(&values);
    rig.ag.SetMode(MM_STEP);
    rig.ag.Clock(); // input phase
    rig.ag.Clock(); // 6 LD X
    rig.ag.RemoveConnector(&values);
    while (rig.ag.RunningPOUNum != 2) // unobserved: 7 ADD 1 .. into the block
        rig.ag.Clock();
    rig.ag.Clock(); // the block's first line, unobserved
    values.Restart();
    EXPECT_TRUE(values.Empty());
    rig.ag.AddConnector(&values);
    rig.ag.Clock(); // 8 in the block
    EXPECT_TRUE(Texts(values, rig.mainPOU).empty());
    EXPECT_EQ(Texts(values, rig.adderPOU), (std::map<int32_t, std::string>{{8, "INT 2"}}));
    rig.ag.StepOut(); // the return: the block's last line; the call began before the restart
    EXPECT_EQ(Texts(values, rig.adderPOU).count(9), 1u);
    EXPECT_TRUE(Texts(values, rig.mainPOU).empty());
    rig.ag.Clock(); // 12, begun after the restart
    EXPECT_EQ(Texts(values, rig.mainPOU).count(12), 1u);
    rig.ag.RemoveConnector(&values);
}

TEST(OnlineValues, TextOfEveryKindOfCR) {
    struct Case {
        int32_t type;
        int64_t value;
        const char* text;
    };
    for (const Case& c : {Case{TR_CR_EMPTY, 0, "(empty)"}, Case{TR_BOOL, 1, "BOOL 1"},
                          Case{TR_SLITERAL, -3, "ANY_BIT/ANY_NUM -3"}, Case{TR_TIME, 1500, "TIME t#1s500ms"},
                          Case{TypeRef(DT_BYTE), 255, "BYTE 255"}, Case{5, 0, "???"},
                          Case{TR_TIME_OF_DAY, 45015000, "TIME_OF_DAY TOD#12:30:15"},
                          Case{TR_DATE, 19737, "DATE D#2024-01-15"},
                          Case{TR_DATE_AND_TIME, -1, "DATE_AND_TIME DT#1969-12-31-23:59:59.999"}}) {
        TOnlineValues::TLineValue v;
        v.DataType = c.type;
        v.Value.S64 = c.value;
        EXPECT_EQ(v.Text(), c.text);
    }
}

} // namespace

// Beside the CR: the value of the stored, compared or combined memory operand after the line;
// none for loads and literals; a line whose instruction failed shows nothing at all.
TEST(OnlineValues, OperandValuesAndFailedLines) {
    ILMachine m;
    ASSERT_TRUE(m.Load("PROGRAM main\n" // 0
                       "VAR\n"          // 1
                       "  a : INT\n"    // 2
                       "  lim : INT\n"  // 3
                       "  hit : BOOL\n" // 4
                       "  zero : INT\n" // 5
                       "END_VAR\n"      // 6
                       "  LD 7\n"       // 7
                       "  ST lim\n"     // 8
                       "  ADD lim\n"    // 9
                       "  ST a\n"       // 10
                       "  GT lim\n"     // 11
                       "  ST hit\n"     // 12
                       "  LD a\n"       // 13
                       "  DIV zero\n"   // 14
                       "  ST a\n"       // 15
                       "END_PROGRAM\n"))
        << m.Error;
    TOnlineValues values(m.AG);
    m.AG.AddConnector(&values);
    m.AG.SetMode(MM_STEP);
    m.AG.Clock();               // input phase
    for (int i = 0; i < 8; ++i) // lines 7 .. 14; the division fails
        m.AG.Clock();
    std::map<int32_t, std::pair<std::string, std::string>> got;
    for (const auto& l : values.Lines(int32_t(m.Proj.MainPOU)))
        got[l.Line] = {l.Text(), l.OperandText()};
    const std::map<int32_t, std::pair<std::string, std::string>> want = {
        {7, {"ANY_BIT/ANY_NUM 7", ""}},  // a literal: no operand
        {8, {"ANY_BIT/ANY_NUM 7", "7"}}, // ST lim: the stored value
        {9, {"INT 14", "7"}},            // ADD lim
        {10, {"INT 14", "14"}},          // ST a
        {11, {"BOOL 1", "7"}},           // GT lim: the compared operand
        {12, {"BOOL 1", "1"}},           // ST hit
        {13, {"INT 14", ""}},            // LD a: the CR is the operand
    };
    EXPECT_EQ(got, want) << "line 14 (DIV by zero) failed and shows nothing";
    EXPECT_EQ(m.AG.RuntimeErrors, 1u);
    m.AG.RemoveConnector(&values);
}

// The values come from a table made from each POU's code; a recompile (longer code, other lines)
// must show the new program's lines only, also for a viewer that hears of no code change.
TEST(OnlineValues, FollowTheCodeAfterARecompile) {
    ILMachine m;
    ASSERT_TRUE(m.Load("PROGRAM main\nVAR\n  a : INT\nEND_VAR\n  LD 1\n  ST a\nEND_PROGRAM\n")) << m.Error;
    TOnlineValues values(m.AG);
    m.AG.AddConnector(&values, NOTIFY_STEP | NOTIFY_POU | NOTIFY_MODE);
    m.AG.SetMode(MM_STEP);
    m.AG.Cycle();
    const int32_t main = int32_t(m.Proj.MainPOU);
    EXPECT_EQ(Texts(values, main),
              (std::map<int32_t, std::string>{{4, "ANY_BIT/ANY_NUM 1"}, {5, "ANY_BIT/ANY_NUM 1"}}));

    m.Proj.POUList[size_t(main)]->POUText = SplitLines("PROGRAM main\nVAR\n  a : INT\n  b : INT\nEND_VAR\n"
                                                       "\n\n  LD 2\n  ST a\n  ADD 5\n  ST b\nEND_PROGRAM\n");
    int32_t p = -1, l = 0, c = 0;
    std::string msg;
    ASSERT_TRUE(Compile(m.Proj, p, l, c, msg)) << msg;
    m.AG.Reset();
    m.AG.SetMode(MM_STEP);
    m.AG.Cycle();
    EXPECT_EQ(Texts(values, int32_t(m.Proj.MainPOU)),
              (std::map<int32_t, std::string>{{7, "ANY_BIT/ANY_NUM 2"},
                                              {8, "ANY_BIT/ANY_NUM 2"},
                                              {9, "ANY_BIT/ANY_NUM 7"},
                                              {10, "ANY_BIT/ANY_NUM 7"}}));
    m.AG.RemoveConnector(&values);
}

// A store through a VAR_IN_OUT shows the bound variable, the one of the latest call (a block's
// last line, recorded at the return, shows no operand).
TEST(OnlineValues, OperandThroughAReference) {
    ILMachine m;
    ASSERT_TRUE(m.LoadAll({"PROGRAM Main\nVAR v, w : INT; i : Inc; END_VAR\n"
                           "  LD 10\n  ST w\n  CAL i(n := v)\n  CAL i(n := w)\nEND_PROGRAM",
                           "FUNCTION_BLOCK Inc\nVAR_IN_OUT n : INT; END_VAR\n"      // 0, 1
                           "  LD n\n  ADD 1\n  ST n\n  LD 0\nEND_FUNCTION_BLOCK"})) // 2, 3, 4, 5
        << m.Error;
    TOnlineValues values(m.AG);
    m.AG.AddConnector(&values);
    m.AG.SetMode(MM_STEP);
    m.AG.Cycle();
    int32_t inc = -1;
    for (size_t i = 0; i < m.Proj.POUList.size(); ++i)
        if (SameText(m.Proj.POUList[i]->POUName, "Inc"))
            inc = int32_t(i);
    ASSERT_GE(inc, 0);
    std::map<int32_t, std::pair<std::string, std::string>> got;
    for (const auto& l : values.Lines(inc))
        got[l.Line] = {l.Text(), l.OperandText()};
    EXPECT_EQ(got.at(4), (std::pair<std::string, std::string>{"INT 11", "11"}));
    m.AG.RemoveConnector(&values);
}
