// Forcing: program writes suppressed, reads of the forced value by program and observers, outside
// (visualization) writes to forced inputs, release, reset, names, values and refusals.
#include "debug_util.h"
#include "softplc_il.h"

#include "monitor/watch_force.h"
#include "monitor/watch_model.h"
#include "softplc/force_target.h"

#include <gtest/gtest.h>

using namespace korvo;
using namespace korvo::test;

namespace {

// The program the fixture tests run: X gets 5, Y copies X, output OUTA follows input B at %IX0.0,
// OUTB follows C at %IX0.1, and X passes through F.A of an ADDER instance whose OUTV ends in Z.
// The tests expect Z to be X plus one: 43 with X forced to 42, and 6 with X at 5.
const char* const kForceIL = "PROGRAM MAIN\n"
                             "VAR\n"
                             "    X : INT\n"
                             "    Y : INT\n"
                             "    B AT %IX0.0 : BOOL\n"
                             "    C AT %IX0.1 : BOOL\n"
                             "    OUTA AT %QX0.0 : BOOL\n"
                             "    OUTB AT %QX0.1 : BOOL\n"
                             "    F : ADDER\n"
                             "    Z : INT\n"
                             "END_VAR\n"
                             "    LD 5\n"
                             "    ST X\n"
                             "    LD X\n"
                             "    ST Y\n"
                             "    LD B\n"
                             "    ST OUTA\n"
                             "    LD C\n"
                             "    ST OUTB\n"
                             "    LD X\n"
                             "    ST F.A\n"
                             "    CAL F\n"
                             "    LD F.OUTV\n"
                             "    ST Z\n"
                             "END_PROGRAM\n";

// Counts memory-change notifications and ignores all others. It is used to put the store on its
// notifying path and to count notifications per forced byte.
struct Counter : ISoftAGConnector {
    int mem = 0;
    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override { ++mem; }
    void NotifyCRChange() override {}
    void NotifyPOUChange() override {}
    void NotifyStep(TCycle) override {}
    void NotifyCycle() override {}
    void NotifyCodeChange() override {}
};

// Each test gets a fresh rig built from kForceIL, so forces never carry over between tests.
struct ForceFixture : ::testing::Test {
    DebugRig rig{kForceIL};
    // Resolves a variable or direct address through the project description. A failed lookup only
    // records a non-fatal expectation with its message, and the target is returned as the failed
    // call left it.
    TForceTarget Target(const std::string& name) {
        TForceTarget t;
        std::string error;
        EXPECT_TRUE(ResolveForceTarget(rig.project.desc, name, t, error)) << error;
        return t;
    }
    // Returns the soft PLC's answer to the force; the tests treat an empty string as accepted and
    // any other text as the refusal message.
    std::string Force(const std::string& name, int64_t v) {
        const TForceTarget t = Target(name);
        return rig.ag.Force(t.Adr, t.Bit, t.DataType, v);
    }
    // Puts the machine in run mode before the single cycle, since the tests start from a rig that
    // has not run yet.
    void RunCycle() {
        rig.ag.SetMode(MM_RUN);
        rig.ag.Cycle();
    }
};

TEST_F(ForceFixture, ProgramWritesAreSuppressedAndReadsSeeTheForcedValue) {
    // Without connectors the store takes the direct path; with one, the notifying path.
    for (bool connector : {false, true}) {
        SCOPED_TRACE(connector ? "with connector" : "without connector");
        // A separate rig for each pass, so the force from the pass without a connector can't be
        // seen in the pass with one.
        DebugRig r(kForceIL);
        Counter c;
        if (connector)
            r.ag.AddConnector(&c);
        TForceTarget t;
        std::string error;
        ASSERT_TRUE(ResolveForceTarget(r.project.desc, "X", t, error));
        EXPECT_EQ(r.ag.Force(t.Adr, t.Bit, t.DataType, 42), "");
        // Forcing writes the value into memory right away, before any cycle runs.
        EXPECT_EQ(r.Int("X"), 42) << "applied at once";
        r.ag.SetMode(MM_RUN);
        r.ag.Cycle();
        EXPECT_EQ(r.Int("X"), 42) << "ST X suppressed";
        EXPECT_EQ(r.Int("Y"), 42) << "the program reads the forced value";
        // 42 from the forced X, plus one from the block, gives 43, so the forced value reaches the
        // block's input too.
        EXPECT_EQ(r.Int("Z"), 43) << "and passes it to the block";
        if (connector)
            r.ag.RemoveConnector(&c);
    }
}

TEST_F(ForceFixture, InstanceMemberAndReleaseAndReset) {
    // A block instance's output can be forced like a plain variable.
    EXPECT_EQ(Force("F.OUTV", -7), "");
    RunCycle();
    EXPECT_EQ(rig.Int("Z"), -7) << "the block's own write to its output is suppressed";
    // A lower-case name resolves to the same force, so member names are matched regardless of
    // case.
    const TForceTarget t = Target("f.outv");
    ASSERT_NE(rig.ag.FindForce(t.Adr, t.Bit, t.DataType), nullptr);
    // The INT force covers both bytes of the variable.
    EXPECT_TRUE(rig.ag.IsForcedRange(t.Adr, 2));
    EXPECT_TRUE(rig.ag.ReleaseForce(t.Adr, t.Bit, t.DataType));
    // The second release finds nothing to remove and returns false.
    EXPECT_FALSE(rig.ag.ReleaseForce(t.Adr, t.Bit, t.DataType));
    EXPECT_FALSE(rig.ag.AnyForced());
    rig.ag.Cycle();
    // After release the block writes its output again: 5 plus one gives 6.
    EXPECT_EQ(rig.Int("Z"), 6);

    EXPECT_EQ(Force("X", 100), "");
    EXPECT_EQ(Force("%IX0.0", 1), "");
    EXPECT_EQ(rig.ag.Forces().size(), 2u);
    // Reset removes every force, both the variable force and the input force.
    rig.ag.Reset();
    EXPECT_FALSE(rig.ag.AnyForced());
    EXPECT_TRUE(rig.ag.Forces().empty());
    RunCycle();
    EXPECT_EQ(rig.Int("X"), 5);
    // IQ buffer offset 0 is the outside view of input byte 0, and offset 16 holds output byte 0.
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(0), 0) << "released, the input shows the outside value again";
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(16) & 1, 0) << "the input force went with the reset";
}

TEST_F(ForceFixture, ForcedInputIgnoresOutsideWritesOfItsBitOnly) {
    // Only bit 0 of input byte 0 is forced; bit 1, input C, stays free.
    EXPECT_EQ(Force("%IX0.0", 1), "");
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(0), 1) << "the outside view shows the forced input";
    rig.ag.SetMemory_IQBuf(0, 0x02); // a visualization clears bit 0 and sets bit 1
    // 0x02 from outside, with bit 0 held at the forced 1, gives 0x03.
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(0), 0x03);
    RunCycle();
    EXPECT_EQ(rig.ag.GetMemory(0), 0x03);
    // OUTA copies the forced B and OUTB copies C, which was set from outside, so Q0 and Q1 are
    // both on.
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(16), 0x03) << "Q0 from forced B, Q1 from the free input C";
    // Direct input switched on: the outside write reaches the image, still without the forced bit.
    rig.ag.SetIDirect(0, 255);
    rig.ag.SetMemory_IQBuf(0, 0x00);
    // Bit 0 stays forced at 1 even though the outside wrote 0x00, so the image reads 0x01.
    EXPECT_EQ(rig.ag.GetMemory(0), 0x01);
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(0), 0x01);
    rig.ag.SetIDirect(0, 0);
    rig.ag.ReleaseAllForces();
    // On release the input byte goes back to the last outside write, 0x00, not to the forced bit.
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(0), 0x00) << "the outside's last write comes back on release";
    rig.ag.SetMemory_IQBuf(0, 0x04);
    // Once released, outside writes to input byte 0 are taken unchanged.
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(0), 0x04);
}

TEST_F(ForceFixture, ForcedOutputBitAndByte) {
    // Forces Q1, OUTB, off while the program would drive it on from input C.
    EXPECT_EQ(Force("%QX0.1", 0), "");
    // Sets B and C on from outside, so without the force both outputs would be on.
    rig.ag.SetMemory_IQBuf(0, 0x03);
    RunCycle();
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(16), 0x01) << "Q1 stays forced off, Q0 follows the program";
    // A byte force on the same output byte is accepted beside the bit force.
    EXPECT_EQ(Force("%QB0", 0xA0), "") << "a byte force over a bit force";
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(16), 0xA0) << "shown outside at once";
    rig.ag.Cycle();
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(16), 0xA0);
    // The byte force holds in the process image as well as in the outside view.
    EXPECT_EQ(rig.ag.GetMemory(16), 0xA0);
    const TForceTarget q = Target("%QB0");
    rig.ag.ReleaseForce(q.Adr, q.Bit, q.DataType);
    rig.ag.Cycle();
    // 0xA1: Q0 from the program's OUTA, Q1 still off from the bit force, and 0xA0's upper bits
    // left from the released byte force.
    EXPECT_EQ(rig.ag.GetMemory_IQBuf(16), 0xA1) << "the remaining bit force still holds Q1; bits the "
                                                   "program never writes keep the released value";
}

TEST_F(ForceFixture, RefusedForcesAndBadNames) {
    const TForceTarget x = Target("X");
    // 40000 is above the largest INT, 32767.
    EXPECT_EQ(rig.ag.Force(x.Adr, 0, x.DataType, 40000), "Value out of range of type INT");
    // A BOOL force takes only 0 or 1.
    EXPECT_EQ(rig.ag.Force(x.Adr, 0, TR_BOOL, 2), "Value out of range of type BOOL");
    EXPECT_EQ(rig.ag.Force(x.Adr, 0, TypeRef(DT_STRING), 0), "A variable of type STRING cannot be forced");
    // TIME_OF_DAY counts milliseconds, and 86400000 is a full day, one past the last time of day.
    EXPECT_EQ(rig.ag.Force(x.Adr, 0, TypeRef(DT_TIME_OF_DAY), 86400000),
              "Value out of range of type TIME_OF_DAY");
    EXPECT_EQ(rig.ag.Force(x.Adr, 0, TypeRef(DT_DATE), 2932897), "Value out of range of type DATE");
    EXPECT_EQ(rig.ag.Force(x.Adr, 0, TypeRef(DT_DATE_AND_TIME), INT64_MAX),
              "Value out of range of type DATE_AND_TIME");
    // A REAL force carries the 32 bits of a float, so 2 to the power 32 doesn't fit.
    EXPECT_EQ(rig.ag.Force(x.Adr, 0, TypeRef(DT_REAL), int64_t(1) << 32), "Value out of range of type REAL");
    // An INT needs two bytes, and from the last address its second byte would fall outside memory.
    EXPECT_EQ(rig.ag.Force(DMEMSIZE - 1, 0, x.DataType, 1), "Address outside the data memory");
    EXPECT_EQ(rig.ag.Force(-1, 0, TR_BOOL, 1), "Address outside the data memory");
    // None of the refused forces left anything behind.
    EXPECT_FALSE(rig.ag.AnyForced());

    struct Case {
        const char* name;
        const char* error;
    };
    // Naming errors: an unknown variable, a whole block instance, a member of something that isn't
    // an instance, an unknown member, and malformed direct addresses.
    for (const Case& c : {Case{"NOPE", "unknown variable 'NOPE'"},
                          Case{"F", "'F' is a function block instance; name one of its members"},
                          Case{"X.A", "'X' in 'X.A' is not a function block instance"},
                          Case{"F.NOPE", "unknown variable 'F.NOPE'"}, Case{"%QZ0", "invalid address '%QZ0'"},
                          Case{"%", "invalid address '%'"}}) {
        TForceTarget t;
        std::string error;
        EXPECT_FALSE(ResolveForceTarget(rig.project.desc, c.name, t, error)) << c.name;
        EXPECT_EQ(error, c.error);
    }
    // %IB3 resolves to byte address 3 as BYTE. %MW2 lands at FIRSTM plus 2, so memory-area
    // addresses are offset by FIRSTM.
    const TForceTarget ib = Target("%IB3"), mw = Target("%MW2");
    EXPECT_EQ(ib.Adr, 3);
    EXPECT_EQ(ib.DataType, TypeRef(DT_BYTE));
    EXPECT_EQ(mw.Adr, FIRSTM + 2);
}

TEST(ForceValue, ParsesLiteralsForTheType) {
    struct Case {
        int32_t type;
        const char* text;
        bool ok;
        int64_t value;
    };
    // Keywords match regardless of case and surrounding blanks are trimmed. A type prefix must
    // name the target type, except that REAL also takes an LREAL literal in its range. TIME is in
    // milliseconds, DATE in days, TIME_OF_DAY and DATE_AND_TIME in milliseconds, and REAL and
    // LREAL as their raw bits.
    const Case cases[] = {
        {TR_BOOL, "1", true, 1},
        {TR_BOOL, "TRUE", true, 1},
        {TR_BOOL, "false", true, 0},
        {TR_BOOL, "2", false, 0},
        {TR_BOOL, "T#1s", false, 0},
        {TypeRef(DT_INT), "-12", true, -12},
        {TypeRef(DT_INT), " 16#FF ", true, 255},
        {TypeRef(DT_INT), "INT#7", true, 7},
        {TypeRef(DT_INT), "DINT#7", false, 0},
        {TypeRef(DT_BYTE), "2#1010", true, 10},
        {TR_TIME, "T#1s500ms", true, 1500},
        {TR_TIME, "5", false, 0},
        {TypeRef(DT_INT), "", false, 0},
        {TypeRef(DT_INT), "abc", false, 0},
        {TypeRef(DT_INT), "16#", false, 0},
        // REAL and LREAL: the bits of the float or double, from a real or an integer literal.
        {TypeRef(DT_REAL), "1.5", true, 0x3FC00000},
        {TypeRef(DT_REAL), "-2", true, 0xC0000000},
        {TypeRef(DT_REAL), "LREAL#0.5", true, 0x3F000000},
        {TypeRef(DT_REAL), "2.5E-1", true, 0x3E800000},
        {TypeRef(DT_LREAL), "-0.25", true, int64_t(0xBFD0000000000000ULL)},
        {TypeRef(DT_LREAL), "1.0E300", true, 0x7E37E43C8800759C},
        {TypeRef(DT_LREAL), "0.1", true, 0x3FB999999999999A}, // in the precision of a double
        {TypeRef(DT_REAL), "1.0E300", false, 0},              // beyond a float
        {TypeRef(DT_REAL), "TRUE", false, 0},
        {TypeRef(DT_REAL), "T#1s", false, 0},
        // Dates: their own literals only.
        {TypeRef(DT_DATE), "D#2024-01-15", true, 19737},
        {TypeRef(DT_TIME_OF_DAY), "tod#12:30:15.5", true, 45015500},
        {TypeRef(DT_DATE_AND_TIME), "DT#2024-01-15-12:30:00", true, 1705321800000},
        {TypeRef(DT_DATE), "19737", false, 0},
        {TypeRef(DT_DATE), "DT#2024-01-15-12:30:00", false, 0},
        {TypeRef(DT_TIME_OF_DAY), "T#1h", false, 0},
        {TypeRef(DT_DATE), "D#2023-02-29", false, 0},
    };
    for (const Case& c : cases) {
        // Seeded with -999 so that a success which never wrote the value can't match an expected
        // 0.
        int64_t v = -999;
        std::string error;
        EXPECT_EQ(ParseForceValue(c.type, c.text, v, error), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_FALSE(error.empty()) << c.text;
    }
}

TEST(ForceValue, MessagesSayWhatTheTypeTakes) {
    // Each message either names what the type accepts or repeats the text with the parser's
    // reason. An LREAL literal beyond REAL gets a range message instead of the literal error.
    const std::vector<std::tuple<int32_t, std::string, std::string>> cases = {
        {TypeRef(DT_REAL), "TRUE", "a REAL is forced to a number such as 1.5 or -2.0E3"},
        {TypeRef(DT_LREAL), "D#2024-01-01", "an LREAL is forced to a number such as 1.5 or -2.0E3"},
        {TypeRef(DT_REAL), "1.0E300", "invalid value '1.0E300': REAL literal out of range"},
        {TypeRef(DT_REAL), "LREAL#1.0E300", "value 'LREAL#1.0E300' is out of the range of REAL"},
        {TypeRef(DT_DATE), "5", "a DATE is forced to a date such as D#2024-01-15"},
        {TypeRef(DT_TIME_OF_DAY), "T#1h", "a TIME_OF_DAY is forced to a time of day such as TOD#12:30:00"},
        {TypeRef(DT_DATE_AND_TIME), "D#2024-01-01",
         "a DATE_AND_TIME is forced to a date and time such as DT#2024-01-15-12:30:00"},
        {TypeRef(DT_DATE), "D#2023-02-29",
         "invalid value 'D#2023-02-29': Invalid date: February 2023 has 28 days"},
        {TypeRef(DT_INT), "abc", "invalid value 'abc'"},
    };
    for (const auto& [type, text, message] : cases) {
        int64_t v = 0;
        std::string error;
        EXPECT_FALSE(ParseForceValue(type, text, v, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// A forced REAL, TIME_OF_DAY and DATE_AND_TIME hold against the program's stores; the program
// reads the forced values.
TEST(ForceValue, ForcedRealAndDateVariablesHold) {
    // A machine of its own with REAL, TOD and DT variables that the program keeps changing each
    // cycle.
    ILMachine m;
    ASSERT_TRUE(m.Load("PROGRAM MAIN\nVAR r, o : REAL; t, u : TOD; x : DT; END_VAR\n"
                       "  LD r\n  ADD 1.0\n  ST r\n  ST o\n  LD t\n  ADD T#1h\n  ST t\n  ST u\n"
                       "  LD DT#2000-01-01-00:00:00\n  ST x\nEND_PROGRAM\n"))
        << m.Error;
    // Each value goes through the same path as user input: resolve the name, parse the text for
    // the target's type, then force.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"r", "2.5"}, {"t", "TOD#08:00:00"}, {"x", "DT#2024-01-15-12:30:00"}}) {
        TForceTarget target;
        std::string error;
        int64_t v = 0;
        ASSERT_TRUE(ResolveForceTarget(m.Proj, name, target, error)) << error;
        ASSERT_TRUE(ParseForceValue(target.DataType, value, v, error)) << error;
        ASSERT_EQ(m.AG.Force(target.Adr, target.Bit, target.DataType, v), "") << name;
    }
    m.RunCycle();
    // Two cycles show that the forced values don't drift; without the force, r would go from 2.5
    // to 4.5.
    m.RunCycle();
    EXPECT_EQ(m.AG.LastRuntimeError().Message, "");
    EXPECT_EQ(m.Val("R"), "2.5");
    // O is r plus 1.0 from the forced 2.5, so the program read the forced REAL.
    EXPECT_EQ(m.Val("O"), "3.5");
    EXPECT_EQ(m.Val("T"), "TOD#08:00:00");
    // U is the forced 08:00 plus one hour.
    EXPECT_EQ(m.Val("U"), "TOD#09:00:00");
    EXPECT_EQ(m.Val("X"), "DT#2024-01-15-12:30:00");
}

TEST_F(ForceFixture, ObserversAreNotifiedOfForceChanges) {
    Counter c;
    rig.ag.AddConnector(&c);
    EXPECT_EQ(Force("X", 3), "");
    // X is an INT, so forcing it touches two bytes and sends two notifications.
    EXPECT_EQ(c.mem, 2) << "one notification per forced byte";
    rig.ag.ReleaseAllForces();
    // Releasing all forces sent one further notification.
    EXPECT_EQ(c.mem, 3);
    rig.ag.RemoveConnector(&c);
}

TEST_F(ForceFixture, WatchRowsForceTheirVariableAndShowTheMark) {
    TWatchModel watch(rig.ag);
    rig.ag.AddConnector(&watch);
    // Reset, making the watch visible, and one step fill the watch rows before any lookup.
    rig.ag.Reset();
    watch.SetVisible(true);
    rig.ag.StepCommand(false);
    auto rowOf = [&](const std::string& name) {
        // Rows are searched from 2 on; row 1 is the CR row, which can't be forced.
        for (int r = 2; r < watch.RowCount(); ++r)
            if (watch.Cell(0, r) == name)
                return r;
        return -1;
    };
    const int x = rowOf("X"), y = rowOf("Y"), outa = rowOf("OUTA"), outb = rowOf("OUTB"), fa = rowOf("F.A");
    // A row above 1 means the variable was found among the variable rows.
    ASSERT_GT(x, 1);
    ASSERT_GT(fa, 1);
    TForceTarget t;
    std::string error;
    EXPECT_FALSE(WatchRowForceTarget(rig.ag, watch, 1, t, error)) << "the CR row";
    EXPECT_EQ(error, "Only variables can be forced");
    ASSERT_TRUE(WatchRowForceTarget(rig.ag, watch, x, t, error)) << error;
    EXPECT_EQ(t.Adr, rig.VarAdr("X"));
    EXPECT_EQ(rig.ag.Force(t.Adr, t.Bit, t.DataType, 9), "");
    // Column 2 shows the variable's value, and it changes as soon as the force is set.
    EXPECT_EQ(watch.Cell(2, x), "9") << "the watch reads the forced value at once";
    EXPECT_TRUE(WatchRowForced(rig.ag, watch, x));
    EXPECT_FALSE(WatchRowForced(rig.ag, watch, y));
    ASSERT_TRUE(WatchRowForceTarget(rig.ag, watch, outb, t, error)) << error;
    EXPECT_EQ(rig.ag.Force(t.Adr, t.Bit, t.DataType, 1), "");
    // Column 3 shows the direct value, read from the output buffer.
    EXPECT_EQ(watch.Cell(3, outb), "1") << "direct value column: the output buffer";
    EXPECT_TRUE(WatchRowForced(rig.ag, watch, outb));
    // The force mark is per bit: OUTA shares output byte 0 with OUTB but isn't marked.
    EXPECT_FALSE(WatchRowForced(rig.ag, watch, outa)) << "another bit of the same byte";
    rig.ag.RemoveConnector(&watch);
}

} // namespace
