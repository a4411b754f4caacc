// Connector subscriptions: a connector that asks for part of the notifications gets exactly that
// part of what a connector hearing everything gets, in the same order, and the soft PLC skips
// deliveries nobody asked for.
#include "softplc_il.h"
#include "softplc_util.h"

#include <gtest/gtest.h>

using namespace korvo;
using namespace korvo::test;

namespace {

// Blinking timer, a counter and a user FUNCTION_BLOCK call: every kind of notification occurs.
const char* const kProgram = "PROGRAM MAIN\n"
                             "VAR\n    T1 : TON\n    C1 : CTU\n    BMP : BUMP\n    BLINK : BOOL\n"
                             "    OUT AT %QX0.1 : BOOL\n    NUM : INT\nEND_VAR\n"
                             "    LDN BLINK\n    ST BLINK\n    ST T1.IN\n    LD T#20ms\n    ST T1.PT\n"
                             "    CAL T1\n    LD T1.Q\n    ST C1.CU\n    LD 5\n    ST C1.PV\n    CAL C1\n"
                             "    LD C1.Q\n    ST OUT\n    CAL BMP\n    LD BMP.V\n    ST NUM\nEND_PROGRAM\n";
const char* const kBlock = "FUNCTION_BLOCK BUMP\nVAR_OUTPUT\n    V : INT\nEND_VAR\n"
                           "    LD V\n    ADD 1\n    ST V\nEND_FUNCTION_BLOCK\n";

// Which log lines of RecordingConnector a set of kinds selects.
bool Selected(const std::string& line, uint32_t kinds) {
    if (line == "mode")
        return kinds & NOTIFY_MODE;
    if (line.rfind("mem ", 0) == 0)
        return kinds & NOTIFY_MEM;
    if (line == "cr")
        return kinds & NOTIFY_CR;
    if (line == "pou")
        return kinds & NOTIFY_POU;
    if (line == "code")
        return kinds & NOTIFY_CODE;
    return false;
}

// Records steps with the phase after them, so phase boundaries can be told apart.
class PhaseRecorder : public RecordingConnector {
public:
    explicit PhaseRecorder(TSoftAG& ag) : AG(ag) {}
    TSoftAG& AG;
    void NotifyStep(TCycle was) override {
        Log.push_back("step " + std::to_string(int(was)) + ">" + std::to_string(int(AG.Data->Cycle)));
    }
};

bool SelectedStep(const std::string& line, uint32_t kinds) {
    if (line.rfind("step ", 0) != 0)
        return false;
    if (kinds & NOTIFY_STEP)
        return true;
    return (kinds & NOTIFY_PHASE_STEP) && line != "step 1>1";
}

TEST(Subscriptions, EachSetGetsExactlyItsPartOfTheFullSequence) {
    const uint32_t sets[] = {
        NOTIFY_MODE,
        NOTIFY_MEM,
        NOTIFY_CR,
        NOTIFY_POU,
        NOTIFY_STEP,
        NOTIFY_PHASE_STEP,
        NOTIFY_CODE,
        NOTIFY_MODE | NOTIFY_PHASE_STEP | NOTIFY_CODE, // performance statistics
        NOTIFY_POU | NOTIFY_STEP | NOTIFY_CODE,        // logic analyzer
        NOTIFY_MEM | NOTIFY_CR | NOTIFY_POU,
        0,
    };
    for (uint32_t kinds : sets) {
        SCOPED_TRACE("kinds " + std::to_string(kinds));
        ILMachine m;
        ASSERT_TRUE(m.LoadAll({kProgram, kBlock})) << m.Error;
        PhaseRecorder all(m.AG), part(m.AG);
        m.AG.AddConnector(&all);
        m.AG.AddConnector(&part, kinds);
        m.AG.Reset();
        m.AG.SetMode(MM_RUN);
        for (int i = 0; i < 6; ++i)
            m.RunCycle(10);
        m.AG.SetMode(MM_STEP);
        for (int i = 0; i < 12; ++i) // stepping: Clock, also into the block
            m.AG.StepCommand(true);
        m.AG.SetMemory_IQBuf(0, 1);
        m.AG.SetMode(MM_OFF);

        std::vector<std::string> expected;
        for (const std::string& line : all.Log)
            if (Selected(line, kinds) || SelectedStep(line, kinds))
                expected.push_back(line);
        EXPECT_EQ(part.Log, expected);
        EXPECT_GT(all.Log.size(), 100u);
        m.AG.RemoveConnector(&all);
        m.AG.RemoveConnector(&part);
    }
}

TEST(Subscriptions, PhaseStepsAreTheInputPhaseTheProgramEndAndTheOutputPhase) {
    ILMachine m;
    ASSERT_TRUE(m.LoadAll({kProgram, kBlock})) << m.Error;
    PhaseRecorder rec(m.AG);
    m.AG.AddConnector(&rec, NOTIFY_PHASE_STEP);
    m.RunCycle();
    m.RunCycle();
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"step 0>1", "step 1>2", "step 2>0", "step 0>1", "step 1>2",
                                                 "step 2>0"}));
    m.AG.RemoveConnector(&rec);
}

TEST(Subscriptions, MemoryRangeAndChangesDuringDelivery) {
    Machine m;
    RecordingConnector low, high, switcher;
    m.AG.AddConnector(&low);
    m.AG.AddConnector(&switcher, NOTIFY_MEM);
    m.AG.AddConnector(&high);
    m.AG.Subscribe(&low, NOTIFY_MEM, 0, 31);
    m.AG.Subscribe(&high, NOTIFY_MEM, 32, 47);
    for (int32_t adr : {0, 16, 31, 32, 47, 48, 1000})
        m.AG.SetMemory(adr, 1);
    EXPECT_EQ(low.Log, (std::vector<std::string>{"mem 0", "mem 16", "mem 31"}));
    EXPECT_EQ(high.Log, (std::vector<std::string>{"mem 32", "mem 47"}));
    EXPECT_EQ(switcher.Log.size(), 7u);
    // Without the connector that hears everything a store beyond the ranges reaches nobody; a
    // range widened later is served at once.
    m.AG.RemoveConnector(&switcher);
    m.AG.SetMemory(1000, 2);
    m.AG.Subscribe(&high, NOTIFY_MEM, 32, DMEMSIZE - 1);
    m.AG.SetMemory(1000, 3);
    m.AG.SetMemory(20, 1);
    EXPECT_EQ(low.Log, (std::vector<std::string>{"mem 0", "mem 16", "mem 31", "mem 20"}));
    EXPECT_EQ(high.Log, (std::vector<std::string>{"mem 32", "mem 47", "mem 1000"}));

    // A subscription changed by a connector during a delivery counts for the ones after it.
    class Unsubscriber : public RecordingConnector {
    public:
        TSoftAG* AG = nullptr;
        ISoftAGConnector* Target = nullptr;
        void NotifyMemChange(int32_t Ofs, int32_t B, int32_t L, int32_t V) override {
            RecordingConnector::NotifyMemChange(Ofs, B, L, V);
            AG->Subscribe(Target, 0);
        }
    } first;
    Machine n;
    RecordingConnector second;
    first.AG = &n.AG;
    first.Target = &second;
    n.AG.AddConnector(&first, NOTIFY_MEM);
    n.AG.AddConnector(&second);
    n.AG.SetMemory(40, 1);
    EXPECT_EQ(first.Log.size(), 1u);
    EXPECT_TRUE(second.Log.empty());
    EXPECT_EQ(n.AG.SubscribedKinds(), uint32_t(NOTIFY_MEM));

    // Subscribing a connector that is not registered changes nothing; removal drops its kinds.
    RecordingConnector stranger;
    n.AG.Subscribe(&stranger, NOTIFY_ALL);
    EXPECT_EQ(n.AG.SubscribedKinds(), uint32_t(NOTIFY_MEM));
    n.AG.RemoveConnector(&first);
    EXPECT_EQ(n.AG.SubscribedKinds(), 0u);
    n.AG.RemoveConnector(&second);
    m.AG.RemoveConnector(&low);
    m.AG.RemoveConnector(&high);
}

TEST(Subscriptions, ProgramResultsDoNotDependOnWhoListens) {
    // Stores take a shortcut when nobody hears memory changes; both ways must compute alike.
    std::vector<uint8_t> memory[2];
    for (int withListener = 0; withListener < 2; ++withListener) {
        ILMachine m;
        ASSERT_TRUE(m.LoadAll({kProgram, kBlock})) << m.Error;
        RecordingConnector rec;
        m.AG.AddConnector(&rec, withListener ? NOTIFY_MEM : NOTIFY_STEP | NOTIFY_POU);
        for (int i = 0; i < 25; ++i)
            m.RunCycle(10);
        EXPECT_EQ(m.Int("NUM"), 25);
        memory[withListener].assign(m.AG.Data->DMemory.begin(), m.AG.Data->DMemory.end());
        memory[withListener].insert(memory[withListener].end(), m.AG.Data->QBuf.begin(),
                                    m.AG.Data->QBuf.end());
        m.AG.RemoveConnector(&rec);
    }
    EXPECT_EQ(memory[0], memory[1]);
}

} // namespace
