// Soft PLC state: creation, memory and direct I/O, reset, mode and connector delivery.
#include "softplc_util.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvo;
using namespace korvo::test;

namespace {

// A new soft PLC needs only a tick source. DMemory holds 2001 bytes, so addresses 0 to 2000 are
// valid, which the range test below relies on.
TEST(SoftAGState, CreatedStoppedWithOneEmptyCR) {
    TVirtualTickSource ticks;
    TSoftAG ag(ticks);
    EXPECT_EQ(ag.FMode, MM_OFF);
    EXPECT_EQ(ag.Data->Cycle, DATAREAD);
    EXPECT_EQ(ag.Data->CRNum, 1);
    EXPECT_EQ(ag.Data->CRSize, 4);
    EXPECT_EQ(ag.Data->TopCR().Size, SIZEOFCR);
    EXPECT_EQ(ag.Data->TopCR().DataType, TR_CR_EMPTY);
    EXPECT_EQ(ag.Data->CRActionsSize, 0);
    EXPECT_EQ(ag.RunningPOUNum, 0);
    EXPECT_EQ(ag.Data->DMemory.size(), 2001u);
    EXPECT_EQ(ag.GetSourcePOU(), 0);
}

// Program writes to the input and output areas are held back unless that byte's direct switch is
// on. Address 3 is input byte 3. Address 20 is output byte 4, because the outputs follow the 16
// input bytes (20 - 16 = 4).
TEST(SoftAGMemory, ProgramWritesFollowTheDirectSwitches) {
    Machine m;
    m.AG.SetMemory(3, 7);
    EXPECT_EQ(m.AG.Data->IBuf[3], 0) << "latched input: the buffer is not touched";
    // A nonzero switch value, 255 here, makes input byte 3 direct, so the program's next write
    // lands in IBuf.
    m.AG.SetIDirect(3, 255);
    m.AG.SetMemory(3, 9);
    EXPECT_EQ(m.AG.Data->IBuf[3], 9);

    m.AG.SetMemory(20, 5);
    EXPECT_EQ(m.AG.GetMemory_IQBuf(20), 0) << "latched output reaches the outside at cycle end";
    m.AG.SetQDirect(4, 1);
    m.AG.SetMemory(20, 6);
    EXPECT_EQ(m.AG.GetMemory_IQBuf(20), 6);
    // With the switch on, the write reaches both the buffer view and memory.
    EXPECT_EQ(m.AG.GetMemory(20), 6);
}

// Outside writes go the other way: they always land in the I/O buffer and reach memory only for
// bytes whose direct switch is on.
TEST(SoftAGMemory, OutsideWritesFollowTheDirectSwitches) {
    Machine m;
    RecordingConnector rec;
    m.AG.AddConnector(&rec);
    m.AG.SetMemory_IQBuf(5, 1);
    EXPECT_EQ(m.AG.Data->IBuf[5], 1);
    EXPECT_EQ(m.AG.GetMemory(5), 0);
    m.AG.SetIDirect(5, 1);
    m.AG.SetMemory_IQBuf(5, 1);
    EXPECT_EQ(m.AG.GetMemory(5), 0) << "unchanged buffer value: nothing written, even when direct";
    // Over the two buffer writes and the switch, exactly one memory notification for address 5 was
    // sent.
    EXPECT_EQ(rec.Log, std::vector<std::string>{"mem 5"});
    // A new value (2) with the switch now on finally reaches memory.
    m.AG.SetMemory_IQBuf(5, 2);
    EXPECT_EQ(m.AG.GetMemory(5), 2);

    // Address 17 is output byte 1 (17 - 16), so QDirect[1] is the switch that decides.
    m.AG.SetMemory_IQBuf(17, 3);
    EXPECT_EQ(m.AG.GetMemory(17), 0);
    m.AG.SetQDirect(1, 1);
    m.AG.SetMemory_IQBuf(17, 4);
    EXPECT_EQ(m.AG.GetMemory(17), 4);

    m.AG.SetMemory_IQBuf(40, 8);
    EXPECT_EQ(m.AG.GetMemory(40), 8) << "flags and above: straight into memory";
    // Repeating the same outside write adds nothing to the log, while the program's write of the
    // same value still notifies, leaving one entry.
    rec.Log.clear();
    m.AG.SetMemory_IQBuf(40, 8);
    m.AG.SetMemory(40, 8);
    EXPECT_EQ(rec.Log, std::vector<std::string>{"mem 40"}) << "the program's write always notifies";
    // rec is declared after m and so is destroyed first; removing it leaves no pointer to it
    // registered.
    m.AG.RemoveConnector(&rec);
}

// The buffer view is IBuf at 0 to 15, QBuf at 16 to 31 and IDirect from 32, read little endian. At
// 14 the eight bytes are IBuf[14], IBuf[15] (0x0E, 0x0F), then QBuf[0..5] (0x10 to 0x15).
TEST(SoftAGMemory, WideReads) {
    Machine m;
    for (int i = 0; i < 16; ++i) {
        m.AG.Data->IBuf[size_t(i)] = uint8_t(i);
        m.AG.Data->QBuf[size_t(i)] = uint8_t(0x10 + i);
        m.AG.Data->IDirect[size_t(i)] = uint8_t(0x20 + i);
    }
    EXPECT_EQ(m.AG.GetMemory_IQBuf64(14).U64, 0x1514131211100F0EULL);
    EXPECT_EQ(m.AG.GetMemory_IQBuf64(30).U64, 0x2524232221201F1EULL) << "past QBuf into IDirect";
    m.Put(1990, 0x0807060504030201LL, 8);
    EXPECT_EQ(m.AG.GetMemory64(1990).U64, 0x0807060504030201ULL);
    m.Mem(2000) = 0xAB;
    // At 2000 only the first of the eight bytes lies in memory, so the value is just 0xAB.
    EXPECT_EQ(m.AG.GetMemory64(2000).U64, 0xABu) << "bytes past the end read as zero";
    EXPECT_EQ(m.AG.GetMemory_IQBuf64(2000).U64, 0xABu);
}

// 2001 is the first address past memory and 16 the first invalid switch index; negative values
// raise too.
TEST(SoftAGMemory, IndicesOutsideTheMemoryRaise) {
    Machine m;
    EXPECT_THROW(m.AG.GetMemory(2001), ERuntimeError);
    EXPECT_THROW(m.AG.GetMemory64(-1), ERuntimeError);
    EXPECT_THROW(m.AG.SetMemory(2001, 1), ERuntimeError);
    EXPECT_THROW(m.AG.SetMemory_IQBuf(-5, 1), ERuntimeError);
    EXPECT_THROW(m.AG.SetIDirect(16, 1), ERuntimeError);
    EXPECT_THROW(m.AG.SetQDirect(-1, 1), ERuntimeError);
    try {
        m.AG.SetMemory(5000, 1);
    } catch (const ERuntimeError& e) {
        EXPECT_STREQ(e.what(), "Memory address out of range");
    }
    // 2000, the last byte, is still writable.
    m.AG.SetMemory(2000, 1);
    EXPECT_EQ(m.AG.GetMemory(2000), 1);
}

// Reset sets mode OFF and notifies mode, code and POU in that order. It keeps the input buffer and
// the value of CR entry 1 but clears outputs, direct switches and memory. ResetAll clears inputs
// as well.
TEST(SoftAGReset, ClearsAllButInputsAndShrinksTheCR) {
    Machine m;
    TPOUDesc& p = m.AddPOU(PTPROGRAM, 60);
    // The two ADD instructions with MOD_B are what raise CRNum from 1 to 3 over the five steps
    // below.
    Asm(p).Lit(OP_LD, T_INT, 1).Op(OP_ADD, MOD_B).Lit(OP_LD, T_INT, 2).Op(OP_ADD, MOD_B).Lit(OP_LD, T_INT, 3);
    m.StartStepped();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(m.Exec(), "");
    ASSERT_EQ(m.AG.Data->CRNum, 3);
    // Entry 1 gets a distinct value and type to show that Reset lowers the CR count without
    // clearing that entry.
    m.AG.Data->CR[1]->Data.S64 = 77;
    m.AG.Data->CR[1]->DataType = T_DINT;
    m.AG.Data->IBuf[2] = 5;
    m.AG.Data->QBuf[2] = 6;
    m.AG.SetIDirect(1, 1);
    m.AG.SetQDirect(1, 1);
    m.Mem(100) = 9;
    RecordingConnector rec;
    m.AG.AddConnector(&rec);
    m.AG.Reset();
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"mode", "code", "pou"}));
    EXPECT_EQ(m.AG.FMode, MM_OFF);
    EXPECT_EQ(m.AG.Data->CRNum, 1);
    EXPECT_EQ(m.AG.Data->CR[1]->Data.S64, 77) << "entry 1 keeps its value and type";
    EXPECT_EQ(m.AG.Data->CR[1]->DataType, T_DINT);
    EXPECT_EQ(m.AG.Data->IBuf[2], 5);
    EXPECT_EQ(m.AG.Data->QBuf[2], 0);
    EXPECT_EQ(m.AG.Data->IDirect[1], 0);
    EXPECT_EQ(m.AG.Data->QDirect[1], 0);
    EXPECT_EQ(m.Mem(100), 0);
    EXPECT_EQ(m.AG.RunningPOUNum, 1);
    EXPECT_EQ(m.AG.GetSourcePOU(), m.Proj.MainPOU);
    EXPECT_EQ(m.AG.Data->Cycle, DATAREAD);
    rec.Log.clear();
    m.AG.ResetAll();
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"code", "pou"})) << "mode already off";
    EXPECT_EQ(m.AG.Data->IBuf[2], 0);
    m.AG.RemoveConnector(&rec);
}

// Of the four calls, only OFF to RUN and RUN to STEP change the mode. OFF while already off and
// the repeated RUN send nothing, giving 2 notifications.
TEST(SoftAGMode, NotifiesOnlyOnChange) {
    Machine m;
    RecordingConnector rec;
    m.AG.AddConnector(&rec);
    m.AG.SetMode(MM_OFF);
    m.AG.SetMode(MM_RUN);
    m.AG.SetMode(MM_RUN);
    m.AG.SetMode(MM_STEP);
    EXPECT_EQ(rec.Count("mode"), 2u);
    m.AG.RemoveConnector(&rec);
}

// ---------------------------------------------------------------------------------------------
// Connectors

// A connector that logs into a shared list and runs an action on its first notification.
class Actor : public ISoftAGConnector {
public:
    Actor(std::string name, std::vector<std::string>& log) : Name(std::move(name)), Log(log) {}
    std::string Name;
    // All actors share one caller-owned vector, so the order of deliveries across connectors shows
    // in a single log.
    std::vector<std::string>& Log;
    // Runs once, on the next memory notification only.
    std::function<void()> OnMem;
    void NotifyModeChange() override { Log.push_back(Name + " mode"); }
    void NotifyMemChange(int32_t Ofs, int32_t, int32_t, int32_t) override {
        Log.push_back(Name + " mem " + std::to_string(Ofs));
        if (OnMem) {
            // The action is moved out and cleared before it runs, so a memory notification it
            // causes back into this actor is logged but does not run it again.
            auto f = std::move(OnMem);
            OnMem = nullptr;
            f();
        }
    }
    void NotifyCRChange() override {}
    void NotifyPOUChange() override {}
    void NotifyStep(TCycle) override {}
    void NotifyCycle() override {}
    void NotifyCodeChange() override {}
};

// Each registration is delivered in order, so a connector added twice hears twice. RemoveConnector
// drops only the first occurrence, leaving b then a, and removing an unregistered connector
// changes nothing.
TEST(Connectors, DeliveredInRegistrationOrderAndTwiceWhenAddedTwice) {
    Machine m;
    std::vector<std::string> log;
    Actor a("a", log), b("b", log);
    m.AG.AddConnector(&a);
    m.AG.AddConnector(&b);
    m.AG.AddConnector(&a);
    m.AG.SetMemory(40, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a mem 40", "b mem 40", "a mem 40"}));
    m.AG.RemoveConnector(&a);
    log.clear();
    m.AG.SetMemory(41, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b mem 41", "a mem 41"})) << "only the first occurrence goes";
    Actor stranger("x", log);
    m.AG.RemoveConnector(&stranger);
    EXPECT_EQ(m.AG.ConnectorCount(), 2u);
    m.AG.RemoveConnector(&a);
    m.AG.RemoveConnector(&b);
}

// a's action writes input 6 while 5 is being delivered. The nested delivery reaches both a and b
// before b gets the outer 5, giving a5, a6, b6, b5.
TEST(Connectors, NestedWriteIsDeliveredBeforeTheFirstDeliveryEnds) {
    Machine m;
    std::vector<std::string> log;
    Actor a("a", log), b("b", log);
    a.OnMem = [&] { m.AG.SetMemory_IQBuf(6, 1); }; // a visualization answering with another input
    m.AG.AddConnector(&a);
    m.AG.AddConnector(&b);
    m.AG.SetMemory_IQBuf(5, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a mem 5", "a mem 6", "b mem 6", "b mem 5"}));
    m.AG.RemoveConnector(&a);
    m.AG.RemoveConnector(&b);
}

// When a removes itself inside its own notification, b and c still hear 40. When b removes c
// before c's turn, c does not hear 41, and a is already gone.
TEST(Connectors, RemovalDuringDeliverySkipsNobodyElse) {
    Machine m;
    std::vector<std::string> log;
    Actor a("a", log), b("b", log), c("c", log);
    a.OnMem = [&] { m.AG.RemoveConnector(&a); }; // removes itself
    m.AG.AddConnector(&a);
    m.AG.AddConnector(&b);
    m.AG.AddConnector(&c);
    m.AG.SetMemory(40, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a mem 40", "b mem 40", "c mem 40"}));
    log.clear();
    b.OnMem = [&] { m.AG.RemoveConnector(&c); }; // removes one not yet notified
    m.AG.SetMemory(41, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b mem 41"}));
    EXPECT_EQ(m.AG.ConnectorCount(), 1u);
    m.AG.RemoveConnector(&b);
}

// A connector added during a delivery misses that delivery and hears the next one.
TEST(Connectors, AddedDuringDeliveryHearsFromTheNextSendOn) {
    Machine m;
    std::vector<std::string> log;
    Actor a("a", log), b("b", log);
    a.OnMem = [&] { m.AG.AddConnector(&b); };
    m.AG.AddConnector(&a);
    m.AG.SetMemory(40, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a mem 40"}));
    log.clear();
    m.AG.SetMemory(40, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a mem 40", "b mem 40"}));
    m.AG.RemoveConnector(&a);
    m.AG.RemoveConnector(&b);
}

// Reset is called from inside the first Cycle's notification, and the cycle must finish without
// crashing. After switching back to RUN, the program's DINT store at 48 still takes effect.
TEST(Connectors, ResetFromANotificationInTheMiddleOfAStore) {
    Machine m;
    TPOUDesc& p = m.AddPOU(PTPROGRAM, 60);
    Asm(p).Lit(OP_LD, T_DINT, 0x01020304).Mem(OP_ST, T_DINT, 48).Lit(OP_LD, T_INT, 1);
    std::vector<std::string> log;
    Actor a("a", log);
    m.Start(MM_RUN);
    m.AG.AddConnector(&a);
    // The one-shot action is set after Start and AddConnector, so it fires on the first memory
    // notification from the Cycle below.
    a.OnMem = [&] { m.AG.Reset(); };
    m.AG.Cycle(); // the input copy's notification resets; the cycle goes on without crashing
    m.AG.SetMode(MM_RUN);
    m.AG.Cycle();
    m.AG.Cycle();
    EXPECT_EQ(m.Get(48, 4), 0x01020304);
    m.AG.RemoveConnector(&a);
}

} // namespace
