// Operands outside the frame: VAR_IN_OUT references and absolute addresses. Stores through a
// reference reach the bound variable itself, so forcing, the output buffer, memory notifications,
// the watch window and its forcing see the real variable; broken references stop with a message.
#include "monitor/watch_force.h"
#include "monitor/watch_model.h"
#include "softplc/runtime_messages.h"
#include "softplc_il.h"
#include "softplc_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvo;
using namespace korvo::test;

namespace {

// Counts up through its VAR_IN_OUT and reports what it read.
const char* const kInc = "FUNCTION_BLOCK Inc\nVAR_IN_OUT n : INT; END_VAR\nVAR_OUTPUT seen : INT; END_VAR\n"
                         "  LD n\n  ST seen\n  ADD 1\n  ST n\nEND_FUNCTION_BLOCK";
const char* const kToggle =
    "FUNCTION_BLOCK Toggle\nVAR_IN_OUT q : BOOL; END_VAR\n  LDN q\n  ST q\nEND_FUNCTION_BLOCK";

int32_t Adr(const ILMachine& m, const std::string& name) {
    return m.Find(name).adr;
}

TEST(References, ForcedVariableHoldsAgainstWritesThroughTheReference) {
    ILMachine m;
    ASSERT_TRUE(m.LoadAll({"PROGRAM Main\nVAR v, w : INT; o AT %QX0.3 : BOOL; i : Inc; t : Toggle; END_VAR\n"
                           "  CAL i(n := v)\n  CAL i(n := w)\n  CAL t(q := o)\nEND_PROGRAM",
                           kInc, kToggle}))
        << m.Error;
    ASSERT_EQ(m.AG.Force(Adr(m, "V"), 0, T_INT, 50), "");
    ASSERT_EQ(m.AG.Force(FIRSTA, 3, TR_BOOL, 0), "");
    m.RunCycle();
    m.RunCycle();
    EXPECT_EQ(m.AG.LastRuntimeError().Message, "");
    EXPECT_EQ(m.Val("V"), "50");     // the block's store left it
    EXPECT_EQ(m.Val("W"), "2");      // the same instance, another variable: counted
    EXPECT_EQ(m.Val("I.SEEN"), "1"); // last call read w
    EXPECT_EQ(m.Val("O"), "0");
    EXPECT_EQ(m.AG.GetMemory_IQBuf(FIRSTA) & 0x08, 0);

    m.AG.ReleaseAllForces();
    m.RunCycle();
    EXPECT_EQ(m.Val("V"), "51");
    EXPECT_EQ(m.Val("O"), "1");
    EXPECT_EQ(m.AG.GetMemory_IQBuf(FIRSTA) & 0x08, 0x08); // the outside sees the output bit
}

TEST(References, NotificationsNameTheBoundVariable) {
    ILMachine m;
    ASSERT_TRUE(m.LoadAll({"PROGRAM Main\nVAR o AT %QX1.2 : BOOL; v : INT; i : Inc; t : Toggle; END_VAR\n"
                           "  CAL t(q := o)\n  CAL i(n := v)\nEND_PROGRAM",
                           kInc, kToggle}))
        << m.Error;
    RecordingConnector rec;
    m.AG.AddConnector(&rec, NOTIFY_MEM);
    m.RunCycle();
    m.AG.RemoveConnector(&rec);
    const int32_t v = Adr(m, "V");
    auto seen = [&](int32_t adr) {
        return std::find(rec.Log.begin(), rec.Log.end(), "mem " + std::to_string(adr)) != rec.Log.end();
    };
    EXPECT_TRUE(seen(FIRSTA + 1)); // the output byte of o
    EXPECT_TRUE(seen(v));          // both bytes of v
    EXPECT_TRUE(seen(v + 1));
    EXPECT_EQ(m.Val("O"), "1");
    EXPECT_EQ(m.Val("V"), "1");
}

TEST(References, WatchShowsAndForcesTheBoundVariable) {
    ILMachine m;
    ASSERT_TRUE(m.LoadAll({"PROGRAM Main\nVAR a, b : INT; i : Inc; END_VAR\n  LD 7\n  ST a\n  LD 20\n  ST b\n"
                           "  CAL i(n := a)\n  CAL i(n := b)\nEND_PROGRAM",
                           kInc}))
        << m.Error;
    TWatchModel watch(m.AG);
    m.AG.AddConnector(&watch, TWatchModel::NOTIFICATIONS_SHOWN);
    watch.SetVisible(true);
    auto value = [&](const std::string& name) -> std::string {
        for (int r = 2; r < watch.RowCount(); ++r)
            if (watch.Cell(0, r) == name)
                return watch.Cell(2, r);
        return "<no row " + name + ">";
    };
    auto row = [&](const std::string& name) {
        for (int r = 2; r < watch.RowCount(); ++r)
            if (watch.Cell(0, r) == name)
                return r;
        return -1;
    };

    m.AG.SetMode(MM_STEP);
    m.AG.Clock(); // the input phase
    EXPECT_EQ(value("I.N"), "(not bound)");
    // Step into the block's first call.
    for (int k = 0; k < 50 && m.AG.RunningPOUNum < 2; ++k)
        m.AG.Clock();
    ASSERT_EQ(m.AG.RunningPOUNum, 2);
    EXPECT_EQ(value("N"), "7");
    EXPECT_EQ(watch.Cell(1, row("N")), "INT");

    // Forcing the row forces a.
    TForceTarget t;
    std::string error;
    ASSERT_TRUE(WatchRowForceTarget(m.AG, watch, row("N"), t, error)) << error;
    EXPECT_EQ(t.Adr, Adr(m, "A"));
    EXPECT_EQ(t.DataType, T_INT);

    // Back in the program after the second call: the member shows b, its last binding.
    for (int k = 0; k < 200 && m.AG.Data->Cycle == PROG; ++k)
        m.AG.Clock();
    EXPECT_EQ(m.AG.LastRuntimeError().Message, "");
    EXPECT_EQ(m.Val("A"), "8");
    EXPECT_EQ(m.Val("B"), "21");
    m.AG.RemoveConnector(&watch);
}

// A row of a BOOL VAR_IN_OUT shows the bound bit, not bit 0 of its slot.
TEST(References, WatchRowTargetTakesByteAndBitFromTheReference) {
    Machine mc;
    mc.AddPOU(PTPROGRAM, 100);
    mc.Start(MM_STEP);
    TWatchInfo w;
    w.DataType = TR_BOOL;
    w.MemAdr = 60;
    w.Reference = true;
    int32_t adr = -1;
    uint8_t bit = 9;
    EXPECT_FALSE(WatchRowTarget(mc.AG, w, adr, bit)); // nothing bound yet
    mc.Put(60, MakeReference(FIRSTA + 1, 5), 2);
    ASSERT_TRUE(WatchRowTarget(mc.AG, w, adr, bit));
    EXPECT_EQ(adr, FIRSTA + 1);
    EXPECT_EQ(bit, 5);
    w.Reference = false; // an ordinary row is its own address
    ASSERT_TRUE(WatchRowTarget(mc.AG, w, adr, bit));
    EXPECT_EQ(adr, 60);
    EXPECT_EQ(bit, 0);
}

TEST(References, ForcingAndPrintingByNameRefuseTheSlot) {
    ILMachine m;
    ASSERT_TRUE(
        m.LoadAll({"PROGRAM Main\nVAR a : INT; i : Inc; END_VAR\n  CAL i(n := a)\nEND_PROGRAM", kInc}))
        << m.Error;
    TForceTarget t;
    std::string error;
    EXPECT_FALSE(ResolveForceTarget(m.Proj, "i.n", t, error));
    EXPECT_EQ(error, "'i.n' is a VAR_IN_OUT; name the variable bound to it");
    EXPECT_TRUE(ResolveForceTarget(m.Proj, "i.seen", t, error)) << error;
}

// Hand-assembled operands whose target is not valid.
TEST(References, BrokenReferencesStopWithAMessage) {
    struct Case {
        const char* what;
        uint16_t micro;
        int32_t type, byteAdr;
        uint16_t slotValue; // written at byte 100 before the instruction
        const char* message;
    };
    const Case cases[] = {
        {"a reference never bound", uint16_t(OP_LD | SRC_REFERENCE), T_INT, 100, 0, rtmsg::UnboundReference},
        {"a reference whose INT runs past the memory", uint16_t(OP_LD | SRC_REFERENCE), T_INT, 100,
         MakeReference(DMEMSIZE - 1, 0), rtmsg::MemoryOutOfRange},
        {"a store through a reference never bound", uint16_t(OP_ST | SRC_REFERENCE), TR_BOOL, 100, 0,
         rtmsg::UnboundReference},
        {"an absolute address past the memory", uint16_t(OP_LD | SRC_ABSOLUTE), T_INT, DMEMSIZE - 1, 0,
         rtmsg::MemoryOutOfRange},
        {"a binding of a block type", OP_BIND, 0, 48, 0, rtmsg::UnexpectedBytecode},
        {"a store with a constant operand", uint16_t(OP_ST | SRC_CONST), T_INT, 0, 0,
         rtmsg::UnexpectedBytecode},
    };
    for (const Case& c : cases) {
        Machine mc;
        TPOUDesc& p = mc.AddPOU(PTPROGRAM, 200);
        Asm(p).Lit(OP_LD, c.type, 1).Mem(c.micro, c.type, c.byteAdr);
        mc.StartStepped();
        mc.Put(100, c.slotValue, 2);
        EXPECT_EQ(mc.Exec(), "") << c.what; // LD 1
        EXPECT_EQ(mc.Exec(), c.message) << c.what;
    }
}

TEST(References, BindingStoresTheTargetAndIsReadBack) {
    // BIND the slot at 10 to byte 5 bit 6 of the frame, then set and read the bit through it.
    Machine mc;
    TPOUDesc& p = mc.AddPOU(PTPROGRAM, 20);
    Asm a(p);
    a.Mem(OP_BIND, TR_BOOL, 5, 6).P.Code[size_t(a.Here() - 1)].OpdWord0 = 10;
    a.Lit(OP_LD, TR_BOOL, 1).Mem(uint16_t(OP_ST | SRC_REFERENCE), TR_BOOL, 10);
    a.Lit(OP_LD, TR_BOOL, 0).Mem(uint16_t(OP_OR | SRC_REFERENCE), TR_BOOL, 10);
    mc.StartStepped();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(mc.Exec(), "") << i;
    EXPECT_EQ(mc.Get(10, 2), MakeReference(5, 6));
    EXPECT_EQ(mc.Mem(5), 0x40);
    EXPECT_EQ(mc.CR().Data.U64, 1u);
}

} // namespace
