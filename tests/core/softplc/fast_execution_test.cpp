// The run loop on decoded code against the generic path: two soft PLCs run the same program from
// the same inputs, one with SetFastExecution(false), and must agree after every cycle on memory,
// buffers, CR stack, position, frames, counters, statistics, runtime errors and every
// notification (with the position it was sent from).
#include "../../../bench/bench_programs.h"
#include "softplc/breakpoints.h"
#include "softplc_util.h"

#include "compiler/compile_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>

using namespace korvo;
using namespace korvo::test;

namespace {

namespace fs = std::filesystem;

// Logs every notification with the position and CR depth the soft PLC had when sending it. On
// request it meddles as a plant or a user might: moves the clock, writes an input, halts.
class Witness final : public ISoftAGConnector {
public:
    TSoftAG* AG = nullptr;
    TVirtualTickSource* Ticks = nullptr;
    std::vector<std::string> Log;
    int Meddle = 0; // every Meddle-th notification: move the clock; every 3rd of those: halt
    int Seen = 0;

    void Note(const std::string& what) {
        std::ostringstream s;
        // The IP index is capped at MAX_CALLED_POU_COUNT so a runaway call level cannot read past
        // the array. The executed-instruction count makes two logs differ when the same
        // notification comes after a different number of instructions.
        s << what << " @" << AG->GetSourcePOU() << ':' << AG->GetSourceLine() << " cr" << AG->Data->CRNum
          << " ip" << AG->Data->IP[std::min<size_t>(AG->Data->IPNum, MAX_CALLED_POU_COUNT)] << " n"
          << AG->ExecutedCmds;
        Log.push_back(s.str());
        // Seen only counts while Meddle is nonzero. With Meddle 7, notifications 7 and 14 each
        // move the clock by 700 ms and write Seen into input byte 2, and notification 21 also
        // halts into step mode. Both twins get the same meddling at the same points, so their
        // notification streams stay comparable.
        if (Meddle && ++Seen % Meddle == 0) {
            Ticks->Advance(700);
            // uint8_t wraps Seen, so the written input value repeats every 256 meddles.
            AG->SetMemory_IQBuf(2, uint8_t(Seen));
            if (Seen % (3 * Meddle) == 0)
                AG->SetMode(MM_STEP);
        }
    }
    void NotifyModeChange() override { Note("mode " + std::to_string(AG->FMode)); }
    void NotifyMemChange(int32_t Ofs, int32_t Bit, int32_t Len, int32_t Value) override {
        // The offset is clamped into 0..DMEMSIZE-1 so that out-of-range offsets still log a byte.
        // The byte's current value follows the "=", so both logs must also agree on what memory
        // held when the notification was sent.
        Note("mem " + std::to_string(Ofs) + "," + std::to_string(Bit) + "," + std::to_string(Len) + "," +
             std::to_string(Value) + "=" +
             std::to_string(AG->Data->DMemory[size_t(std::clamp(Ofs, 0, DMEMSIZE - 1))]));
    }
    void NotifyCRChange() override {
        // TopCR is read at notification time, so the logged type and value are those of the CR the
        // moment it changed.
        const TCR& cr = AG->Data->TopCR();
        Note("cr " + std::to_string(cr.DataType) + "=" + std::to_string(cr.Data.S64));
    }
    void NotifyPOUChange() override { Note("pou"); }
    void NotifyStep(TCycle was) override { Note("step " + std::to_string(int(was))); }
    void NotifyCycle() override { Note("cycle"); }
    void NotifyCodeChange() override { Note("code"); }
};

// The first difference between two soft PLCs, or "".
std::string Difference(const TSoftAG& a, const TSoftAG& b) {
    // Checks run from memory through buffers, position, CR stack, frames, counters, statistics and
    // timing to runtime errors. Only the first mismatch is reported, so later fields may differ
    // too.
    const TSoftAGData& x = *a.Data;
    const TSoftAGData& y = *b.Data;
    std::ostringstream d;
    if (x.DMemory != y.DMemory) {
        // Both arrays have the same length and are known to differ, so the mismatch position
        // always points at a real byte.
        const auto m = std::mismatch(x.DMemory.begin(), x.DMemory.end(), y.DMemory.begin());
        d << "memory byte " << (m.first - x.DMemory.begin()) << ": " << int(*m.first) << " vs "
          << int(*m.second);
        return d.str();
    }
    if (x.IBuf != y.IBuf || x.QBuf != y.QBuf)
        return "input or output buffer";
    // The message carries both modes, last error messages and source lines, because a phase or
    // level split usually follows a halt or runtime error on one side.
    if (x.Cycle != y.Cycle || x.IPNum != y.IPNum)
        return "cycle phase or call level: " + std::to_string(x.Cycle) + "/" + std::to_string(x.IPNum) +
               " vs " + std::to_string(y.Cycle) + "/" + std::to_string(y.IPNum) + " modes " +
               std::to_string(a.FMode) + std::to_string(b.FMode) + " errors " + a.LastRuntimeError().Message +
               "/" + b.LastRuntimeError().Message + " lines " + std::to_string(a.GetSourceLine()) + "/" +
               std::to_string(b.GetSourceLine());
    // Call levels are compared from 1 up to IPNum, with the same cap as in Witness::Note. The
    // running POU at each level must match as well as its IP.
    for (size_t l = 1; l <= std::min<size_t>(x.IPNum, MAX_CALLED_POU_COUNT); ++l)
        if (x.IP[l] != y.IP[l] || a.RunningPOU[l] != b.RunningPOU[l])
            return "instruction pointer of level " + std::to_string(l) + ": " + std::to_string(x.IP[l]) +
                   " vs " + std::to_string(y.IP[l]);
    if (x.CRNum != y.CRNum)
        return "CR depth " + std::to_string(x.CRNum) + " vs " + std::to_string(y.CRNum);
    for (size_t l = 1; l <= x.CRNum; ++l) {
        const TCR& p = *x.CR[l];
        const TCR& q = *y.CR[l];
        if (p.DataType != q.DataType || p.Data.U64 != q.Data.U64 || p.Size != q.Size)
            return "CR level " + std::to_string(l) + ": " + std::to_string(p.DataType) + "=" +
                   std::to_string(p.Data.S64) + " vs " + std::to_string(q.DataType) + "=" +
                   std::to_string(q.Data.S64);
        // Deferred operations are compared from level 2 only; level 1 has no enclosing
        // parenthesis.
        if (l >= 2 && x.CRActions[l] != y.CRActions[l])
            return "deferred operation of CR level " + std::to_string(l);
    }
    if (a.MemBasesNum != b.MemBasesNum)
        return "frame count";
    // Frames 0 through MemBasesNum inclusive are compared, so the bottom frame counts as well.
    for (size_t f = 0; f <= a.MemBasesNum; ++f)
        if (a.MemBases[f].Base != b.MemBases[f].Base || a.MemBases[f].Size != b.MemBases[f].Size)
            return "frame " + std::to_string(f);
    if (a.RunningPOUNum != b.RunningPOUNum || a.FMode != b.FMode || a.BreakHit() != b.BreakHit())
        return "running level, mode or breakpoint halt";
    if (a.ExecutedCmds != b.ExecutedCmds)
        return "executed instructions " + std::to_string(a.ExecutedCmds) + " vs " +
               std::to_string(b.ExecutedCmds);
    if (a.CmdCounter != b.CmdCounter || a.CmdPSec != b.CmdPSec || a.LastCmdStatTime != b.LastCmdStatTime)
        return "line statistics " + std::to_string(a.CmdCounter) + "/" + std::to_string(a.CmdPSec) + " vs " +
               std::to_string(b.CmdCounter) + "/" + std::to_string(b.CmdPSec);
    if (a.CycleTime != b.CycleTime || a.CycleStartTime != b.CycleStartTime)
        return "cycle time";
    if (a.RuntimeErrors != b.RuntimeErrors || a.LastRuntimeError().Message != b.LastRuntimeError().Message ||
        a.LastRuntimeError().POU != b.LastRuntimeError().POU ||
        a.LastRuntimeError().Line != b.LastRuntimeError().Line)
        return "runtime error: \"" + a.LastRuntimeError().Message + "\" line " +
               std::to_string(a.LastRuntimeError().Line) + " vs \"" + b.LastRuntimeError().Message +
               "\" line " + std::to_string(b.LastRuntimeError().Line);
    // An empty string means the two soft PLCs agree on everything checked above.
    return "";
}

// The same program on the generic path ([0]) and on decoded code ([1]).
struct Twins {
    // Each soft PLC has its own virtual clock, so time only moves by the exact Advance calls made
    // for it.
    TVirtualTickSource Ticks[2];
    std::unique_ptr<TSoftAG> AG[2];
    Witness W[2];
    TBreakpoints Breaks;

    Twins(TProjectDesc& project, uint32_t kinds, int meddle = 0, uint64_t watchdog = 0) {
        for (int k = 0; k < 2; ++k) {
            AG[k] = std::make_unique<TSoftAG>(Ticks[k]);
            // AG[0] runs the generic path and AG[1] runs decoded code; every report reads as
            // generic versus decoded.
            AG[k]->SetFastExecution(k == 1);
            AG[k]->Data->ProjectDesc = &project;
            AG[k]->WatchdogLimit = watchdog ? watchdog : 5000; // endless loops end soon
            W[k].AG = AG[k].get();
            W[k].Ticks = &Ticks[k];
            W[k].Meddle = meddle;
            // With kinds zero no connector is added, so the no-notification paths of both run
            // loops are compared.
            if (kinds)
                AG[k]->AddConnector(&W[k], kinds);
            // Both soft PLCs share one breakpoint set, so a breakpoint set later applies to both
            // alike.
            AG[k]->SetBreakpoints(&Breaks);
            // Reset comes before run mode so both start a cycle from the same cleared state.
            AG[k]->Reset();
            AG[k]->SetMode(MM_RUN);
        }
    }
    // Members are destroyed in reverse order, so W goes before AG. Removing the witnesses first
    // keeps the soft PLCs from holding pointers to destroyed connectors.
    ~Twins() {
        for (int k = 0; k < 2; ++k)
            AG[k]->RemoveConnector(&W[k]);
    }
    void Input(int32_t i, uint8_t v) {
        for (auto& ag : AG)
            ag->SetMemory_IQBuf(i, v);
    }
    // Writes the low bytes of v directly into DMemory, least significant first. For example, v =
    // -2 with bytes 2 stores 0xFE, 0xFF.
    void Memory(int32_t i, int64_t v, int bytes) {
        for (auto& ag : AG)
            for (int n = 0; n < bytes; ++n)
                ag->Data->DMemory[size_t(i + n)] = uint8_t(uint64_t(v) >> (8 * n));
    }
    // One cycle on both (after a halt, run mode again: the cycle goes on where it stopped).
    std::string Cycle(uint32_t ms) {
        for (int k = 0; k < 2; ++k) {
            // A halt from a witness, breakpoint or runtime error leaves step mode. Switching back
            // to run lets the next Cycle continue where it stopped.
            if (AG[k]->FMode == MM_STEP)
                AG[k]->SetMode(MM_RUN);
            AG[k]->Cycle();
            // The clock moves after the cycle, so the next cycle sees ms elapsed while statistics
            // and timers stay in step on both sides.
            Ticks[k].Advance(ms);
        }
        std::string d = Difference(*AG[0], *AG[1]);
        // Notification logs are compared only once the states agree, so a state difference is
        // reported first.
        if (d.empty() && W[0].Log != W[1].Log) {
            // The four-iterator mismatch handles logs of different lengths; the shorter side shows
            // "none".
            const auto m = std::mismatch(W[0].Log.begin(), W[0].Log.end(), W[1].Log.begin(), W[1].Log.end());
            d = "notification " + std::to_string(m.first - W[0].Log.begin()) + ": " +
                (m.first != W[0].Log.end() ? *m.first : "none") + " vs " +
                (m.second != W[1].Log.end() ? *m.second : "none");
        }
        // Logs are cleared so each call compares only the notifications of its own cycle.
        W[0].Log.clear();
        W[1].Log.clear();
        return d;
    }
};

// ---------------------------------------------------------------------------------------------
// Every operation on every CR type and operand kind, with values at the types' edges. Each case
// is its own program: LD A, the operation, stores of the result, a conditional jump on it.

constexpr int32_t A = 48, B = 56, C = 64, D = 72, E = 80;

const int32_t kTypesUnderTest[] = {T_BOOL,  T_BYTE, T_WORD,  T_DWORD, T_SINT,  T_INT, T_DINT,
                                   T_USINT, T_UINT, T_UDINT, T_TIME,  TR_REAL, T_LIT};
// Values at the edges of the 8-, 16- and 32-bit signed and unsigned ranges, plus 0, 1, -1 and 3.
const int64_t kValues[] = {0, 1, -1, 3, 255, 32767, -32768, 65535, 2147483647, -2147483648LL, 4294967295LL};
const uint16_t kOps[] = {OP_LD,  OP_AND, OP_OR, OP_XOR, OP_ADD, OP_SUB, OP_MUL, OP_DIV,
                         OP_MOD, OP_GT,  OP_GE, OP_EQ,  OP_NE,  OP_LE,  OP_LT};

struct OperandCase {
    int32_t type;
    // When literal is set, the value comes from the outer literal loop and B is not read.
    bool literal; // a constant in the constant memory, else the variable B
    TModifiers mods;
};

// Each type gets a variable and a literal case, except T_LIT, which gets only the literal one.
// Four negated cases follow, giving 12 + 13 + 4 = 29 cases.
std::vector<OperandCase> OperandCases() {
    std::vector<OperandCase> v;
    for (int32_t t : kTypesUnderTest) {
        if (t != T_LIT)
            v.push_back({t, false, 0});
        v.push_back({t, true, 0});
    }
    v.push_back({T_BOOL, false, MOD_N});
    v.push_back({T_BOOL, true, MOD_N});
    v.push_back({T_LIT, true, MOD_N});
    v.push_back({T_INT, false, MOD_N});
    return v;
}

// A literal case loops over kValues as the literal and uses B = 0. A variable case builds one
// program and loops over kValues for B. Every program also runs every value of A.
TEST(FastExecution, EveryOperationAgreesWithTheGenericPath) {
    for (uint16_t op : kOps)
        for (int32_t crType : kTypesUnderTest)
            for (const OperandCase& o : OperandCases())
                for (int64_t literal : o.literal
                                           ? std::vector<int64_t>(std::begin(kValues), std::end(kValues))
                                           : std::vector<int64_t>{0}) {
                    // Each combination gets its own machine and program, so one case's state
                    // cannot carry into the next.
                    Machine m;
                    TPOUDesc& p = m.AddPOU(PTPROGRAM, 96);
                    Asm a(p);
                    a.Line(1).Mem(OP_LD, crType, A, 0);
                    if (o.literal)
                        a.Line(2).Lit(op, o.type, literal, o.mods);
                    else
                        a.Line(2).Mem(op, o.type, B, 0, o.mods);
                    a.Line(3).Mem(OP_ST, crType == T_LIT ? T_DINT : crType, C);
                    // The result is stored into bits 3 and 5 of D, the second negated, so BOOL
                    // conversion of every CR type is compared both ways.
                    a.Line(4).Mem(OP_ST, T_BOOL, D, 3);
                    a.Line(5).Mem(OP_ST, T_BOOL, D, 5, MOD_N);
                    // The conditional jump takes or skips the stores after it depending on the
                    // result, so both paths of the jump are compared.
                    a.Line(6).Jmp(uint16_t(a.Here() + 2), MOD_C);
                    a.Line(7).Mem(OP_ST, T_INT, E);
                    a.Line(8).Mem(OP_ST, T_BOOL, E, 7, MOD_C);
                    // No connector here: this test compares only the silent run loop;
                    // notifications are covered by the later tests.
                    Twins t(m.Proj, 0);
                    for (int64_t va : kValues)
                        for (int64_t vb :
                             o.literal ? std::vector<int64_t>{0}
                                       : std::vector<int64_t>(std::begin(kValues), std::end(kValues))) {
                            // All 8 bytes are written, so a load of any width sees the value
                            // truncated or sign-bearing as its type dictates.
                            t.Memory(A, va, 8);
                            t.Memory(B, vb, 8);
                            const std::string d = t.Cycle(10);
                            ASSERT_EQ(d, "")
                                << "op " << std::hex << op << std::dec << " CR type " << crType
                                << " operand type " << o.type << (o.literal ? " literal " : " variable ")
                                << literal << " mods " << int(o.mods) << " A=" << va << " B=" << vb;
                        }
                }
}

// Stores, parentheses, jumps and frames on hand-built code: the cases a compiler does not make.
TEST(FastExecution, StoresParenthesesAndFramesAgree) {
    struct Case {
        const char* name;
        // The builders are capture-less lambdas, so they convert to this plain function pointer.
        void (*build)(Asm&);
    };
    const Case cases[] = {
        {"store into direct outputs and inputs",
         [](Asm& a) {
             a.Line(1).Mem(OP_LD, T_BOOL, A);
             a.Line(2).Mem(OP_ST, T_BOOL, 17, 2).Mem(OP_ST, T_BOOL, 3, 6, MOD_N);
             a.Line(3).Mem(OP_LD, T_INT, B).Mem(OP_ST, T_INT, 20).Mem(OP_ST, T_BYTE, 5);
         }},
        {"store past the end of the memory",
         [](Asm& a) {
             a.Line(1).Mem(OP_LD, T_DINT, A);
             // A DINT is 4 bytes, so a store at DMEMSIZE - 2 reaches 2 bytes past the end.
             a.Line(2).Mem(OP_ST, T_DINT, DMEMSIZE - 2);
         }},
        {"load past the end of the memory",
         [](Asm& a) {
             // The bit load reads the last byte; the INT at DMEMSIZE - 2 fits exactly; the ADD at
             // DMEMSIZE - 1 reaches one byte past the end.
             a.Line(1).Mem(OP_LD, T_BOOL, DMEMSIZE - 1, 7);
             a.Line(2).Mem(OP_LD, T_INT, DMEMSIZE - 2);
             a.Line(3).Mem(OP_ADD, T_INT, DMEMSIZE - 1);
         }},
        {"frame beyond the frames in use",
         [](Asm& a) {
             // The last argument selects frame 1, then frame 3, while only the frames set up by
             // Reset exist.
             a.Line(1).Mem(OP_LD, T_INT, A, 0, 0, 1);
             a.Line(2).Mem(OP_LD, T_INT, A, 0, 0, 3);
         }},
        {"nested parentheses of every kind",
         [](Asm& a) {
             a.Line(1).Mem(OP_LD, T_BOOL, A);
             a.Line(2).Op(OP_AND, MOD_B).Mem(OP_LD, T_BOOL, A, 1);
             a.Line(3).Op(OP_OR, MOD_B | MOD_N).Mem(OP_LD, T_BOOL, A, 2);
             a.Line(4).Op(OP_XOR, MOD_B).Mem(OP_LD, T_BOOL, B);
             a.Line(5).Op(OP_CLOSE).Op(OP_CLOSE).Op(OP_CLOSE);
             a.Line(6).Mem(OP_ST, T_BOOL, C, 1);
             a.Line(7).Mem(OP_LD, T_INT, B).Op(OP_ADD, MOD_B).Mem(OP_LD, T_INT, C).Op(OP_CLOSE);
             a.Line(8).Op(OP_AND, MOD_B).Mem(OP_LD, T_INT, C).Op(OP_CLOSE);
             a.Line(9).Op(OP_CLOSE);
         }},
        {"a BOOL level closed onto an INT",
         [](Asm& a) {
             a.Line(1).Mem(OP_LD, T_INT, A);
             // The parenthesis holds a BOOL while the level below it holds an INT, so closing it
             // combines the two types.
             a.Line(2).Op(OP_OR, MOD_B).Mem(OP_LD, T_BOOL, B);
             a.Line(3).Op(OP_CLOSE);
         }},
        {"function frames and instance windows",
         [](Asm& a) {
             a.Line(1).Op(OP_PUSHFRAME, 0, 16);
             a.Line(2).Mem(OP_LD, T_INT, A, 0, 0, 1).Mem(OP_ST, T_INT, 2);
             a.Line(3).Mem(OP_LD, T_INT, 2).Mem(OP_ADD, T_INT, B, 0, 0, 1).Mem(OP_ST, T_INT, C, 0, 0, 1);
             a.Line(4).Op(OP_POPFRAME);
             a.Line(5).Words(OP_PUSHFB, uint16_t(B), 8);
             a.Line(6).Mem(OP_LD, T_BOOL, 0, 1).Mem(OP_ST, T_BOOL, 1, 2);
             a.Line(7).Words(OP_POPFB, 0, 0);
             // A second frame of 5000 bytes is pushed and never popped within the cycle.
             a.Line(8).Op(OP_PUSHFRAME, 0, 5000);
         }},
        {"frame pops past the bottom", [](Asm& a) { a.Line(1).Op(OP_POPFRAME).Op(OP_POPFRAME); }},
        {"jumps: to the end, conditional on literals and on non-BOOL",
         [](Asm& a) {
             a.Line(1).Lit(OP_LD, T_LIT, 2);
             a.Line(2).Jmp(5, MOD_C | MOD_N);
             a.Line(3).Mem(OP_LD, T_BOOL, A);
             a.Line(4).Jmp(7, MOD_C);
             a.Line(5).Mem(OP_LD, T_INT, B);
             a.Line(6).Jmp(8, MOD_C);
             a.Line(7).Jmp(100);
         }},
        {"S and R on literals and non-BOOL",
         [](Asm& a) {
             a.Line(1)
                 .Lit(OP_LD, T_LIT, 2)
                 .Mem(OP_ST, T_BOOL, C, 0, MOD_C)
                 .Mem(OP_ST, T_BOOL, C, 1, MOD_C | MOD_N);
             a.Line(2)
                 .Mem(OP_LD, T_BOOL, A)
                 .Mem(OP_ST, T_BOOL, C, 2, MOD_C)
                 .Mem(OP_ST, T_BOOL, C, 3, MOD_C | MOD_N);
             a.Line(3).Mem(OP_LD, T_INT, B).Mem(OP_ST, T_BOOL, C, 4, MOD_C);
         }},
    };
    // Each case runs once without a connector and once with every notification, so both dispatch
    // paths are compared.
    for (const Case& c : cases)
        for (uint32_t kinds : {0u, uint32_t(NOTIFY_ALL)}) {
            Machine m;
            TPOUDesc& p = m.AddPOU(PTPROGRAM, 96);
            Asm a(p);
            c.build(a);
            Twins t(m.Proj, kinds);
            for (int direct = 0; direct < 2; ++direct)
                for (auto& ag : t.AG) {
                    ag->SetQDirect(1, uint8_t(direct));
                    ag->SetQDirect(4, uint8_t(direct));
                    ag->SetIDirect(3, uint8_t(direct));
                    ag->SetIDirect(5, uint8_t(direct));
                }
            for (int64_t va : kValues)
                for (int64_t vb : {int64_t(0), int64_t(1), int64_t(-3), int64_t(255)}) {
                    t.Memory(A, va, 8);
                    t.Memory(B, vb, 8);
                    const std::string d = t.Cycle(10);
                    ASSERT_EQ(d, "") << c.name << " kinds " << kinds << " A=" << va << " B=" << vb;
                }
        }
}

// Conditional calls on every kind of CR, a block without code, a library block, a function.
TEST(FastExecution, CallsAgree) {
    // Calls are compared with no connector, with call notifications only, and with all
    // notifications.
    for (uint32_t kinds : {0u, uint32_t(NOTIFY_POU), uint32_t(NOTIFY_ALL)}) {
        Machine m;
        TPOUDesc& main = m.AddPOU(PTPROGRAM, 96);
        TPOUDesc& user = m.AddPOU(PTFUNCTION_BLOCK, 4, "USER");
        TPOUDesc& empty = m.AddPOU(PTFUNCTION_BLOCK, 4, "EMPTY");
        // LIB is added with the extra flag set; USER is the same kind of block without it.
        TPOUDesc& lib = m.AddPOU(PTFUNCTION_BLOCK, 4, "LIB", true);
        TPOUDesc& fn = m.AddPOU(PTFUNCTION, 4, "FN");
        Asm(user).Line(1).Mem(OP_LD, T_BOOL, 0).Line(2).Mem(OP_ST, T_BOOL, 1, 1, MOD_N);
        Asm(lib).Line(1).Mem(OP_LD, T_BOOL, 0).Mem(OP_ST, T_BOOL, 1, 2).Op(OP_RET, MOD_C);
        Asm(fn).Line(1).Mem(OP_LD, T_INT, 0).Lit(OP_ADD, T_LIT, 1).Mem(OP_ST, T_INT, 2);
        Asm a(main);
        a.Line(1).Mem(OP_LD, T_BOOL, A).Cal(m.IndexOf(user), uint16_t(C), 4, MOD_C);
        a.Line(2).Mem(OP_LD, T_INT, B).Cal(m.IndexOf(user), uint16_t(C), 4, MOD_C | MOD_N);
        // EMPTY has no code, so calling it must return at once on both paths.
        a.Line(3).Lit(OP_LD, T_LIT, 1).Cal(m.IndexOf(empty), uint16_t(D), 4, MOD_C);
        a.Line(4).Cal(m.IndexOf(lib), uint16_t(E), 4).Cal(m.IndexOf(empty), uint16_t(D), 4);
        // A 4-byte frame receives B at offset 0; FN adds 1 and writes offset 2, which is read back
        // before the frame is popped.
        a.Line(5).Op(OP_PUSHFRAME, 0, 4).Mem(OP_LD, T_INT, B, 0, 0, 1).Mem(OP_ST, T_INT, 0);
        a.Line(6).Words(OP_CALLFUN, uint16_t(m.IndexOf(fn)), 0).Mem(OP_LD, T_INT, 2).Op(OP_POPFRAME);
        a.Line(7).Mem(OP_ST, T_INT, B);
        // USER is called again after the function, so a call that follows a popped frame is
        // compared too.
        a.Line(8).Mem(OP_LD, T_BOOL, A).Cal(m.IndexOf(user), uint16_t(C), 4, MOD_C);
        Twins t(m.Proj, kinds);
        for (int64_t va : kValues)
            for (int64_t vb : {int64_t(0), int64_t(1), int64_t(32767)}) {
                t.Memory(A, va, 8);
                t.Memory(B, vb, 8);
                ASSERT_EQ(t.Cycle(10), "") << "kinds " << kinds << " A=" << va << " B=" << vb;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Compiled programs: the benchmark's, the examples, the manual's examples and the fixtures,
// under connectors with every kind of subscription, with halts, breakpoints and the watchdog.

struct Program {
    std::string name;
    std::vector<std::string> texts;
    std::vector<std::string> files; // names the POUs carry (breakpoints)
};

// The standard library is compiled into the project before the program's POUs. It returns false if
// the library cannot be read, if Compile fails, or if it throws.
bool Build(const Program& prog, TProjectDesc& project) {
    std::vector<std::string> lib;
    if (!ReadTextLines(KORVO_SOURCE_DIR "/data/standard.il", lib))
        return false;
    CompileStandardIL(project, lib);
    for (size_t i = 0; i < prog.texts.size(); ++i) {
        auto pou = std::make_unique<TPOUDesc>();
        pou->POUText = SplitLines(prog.texts[i]);
        // prog.files must be as long as prog.texts; each POU takes the file name at the same
        // index.
        pou->FileName = prog.files[i];
        pou->FNameValid = true;
        project.POUList.push_back(std::move(pou));
    }
    // Compile reports the error position and message through these; only its result is used.
    int32_t p = -1, l = 0, c = 0;
    std::string msg;
    try {
        return Compile(project, p, l, c, msg);
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<Program> Programs() {
    std::vector<Program> v;
    auto add = [&](const std::string& name, const std::vector<std::string>& texts) {
        Program p{name, texts, {}};
        for (size_t i = 0; i < texts.size(); ++i)
            p.files.push_back(name + "#" + std::to_string(i));
        v.push_back(p);
    };
    add("bench bit logic", {bench::BitLogicProgram(4)});
    add("bench arithmetic", {bench::ArithmeticProgram(40)});
    add("bench timers", {bench::TimersCountersProgram(3)});
    add("bench typical", {bench::TypicalProgram(4)});
    add("bench calls", bench::CallsProgram(25));

    // Lines are joined with "\n"; a file that cannot be read yields an empty text.
    auto read = [](const fs::path& f) {
        std::vector<std::string> lines;
        ReadTextLines(f.string(), lines);
        std::string s;
        for (const auto& l : lines)
            s += l + "\n";
        return s;
    };
    const fs::path root = KORVO_SOURCE_DIR;
    // Every IL file alone, and each folder's IL files together (projects of several files).
    for (const char* dir : {"examples", "docs/examples", "tests/fixtures/run", "tests/fixtures/exercises",
                            "tests/fixtures/debug", "tests/fixtures/compiler"}) {
        std::map<fs::path, std::vector<fs::path>> byFolder;
        for (const auto& e : fs::recursive_directory_iterator(root / dir))
            if (e.is_regular_file() && e.path().extension() == ".il")
                byFolder[e.path().parent_path()].push_back(e.path());
        for (auto& [folder, files] : byFolder) {
            std::sort(files.begin(), files.end());
            std::vector<std::string> all;
            for (const auto& f : files) {
                add(fs::relative(f, root).string(), {read(f)});
                all.push_back(read(f));
            }
            // Files are combined only when a folder holds more than one, so single-file folders
            // are not added twice.
            if (files.size() > 1)
                add(fs::relative(folder, root).string() + "/*", all);
        }
    }
    return v;
}

struct Variant {
    const char* name;
    uint32_t kinds;
    int meddle;
    uint64_t watchdog;
    bool breakpoint;
    bool forces = false;
    int32_t memLast = DMEMSIZE - 1; // memory changes of bytes 0..memLast
};

// Each variant runs every compiled program from a fresh pair of soft PLCs. Watchdog 0 in a variant
// means the Twins default of 5000.
const Variant kVariants[] = {
    {"no connector", 0, 0, 0, false},
    {"all notifications", NOTIFY_ALL, 0, 0, false},
    {"memory only (a plant)", NOTIFY_MEM, 0, 0, false},
    {"memory of the process images and flags only", NOTIFY_MEM, 0, 0, false, false, FIRSTFREE - 1},
    {"CR only", NOTIFY_CR, 0, 0, false},
    {"steps only", NOTIFY_STEP, 0, 0, false},
    {"phase steps, modes and calls", NOTIFY_PHASE_STEP | NOTIFY_MODE | NOTIFY_POU, 0, 0, false},
    {"a connector that moves the clock, writes inputs and halts", NOTIFY_MEM | NOTIFY_POU, 7, 0, false},
    {"watchdog mid-cycle", NOTIFY_PHASE_STEP, 0, 57, false},
    {"breakpoint", 0, 0, 0, true},
    {"forced inputs, outputs and variables", 0, 0, 0, false, true},
    {"forced, and a plant listening", NOTIFY_MEM, 0, 0, false, true},
};

TEST(FastExecution, CompiledProgramsAgreeWithTheGenericPath) {
    int compiled = 0, failedAtRunTime = 0;
    for (const Program& prog : Programs()) {
        TProjectDesc project;
        // Programs that fail to build are skipped and are not counted in compiled.
        if (!Build(prog, project))
            continue; // the compile error fixtures
        ++compiled;
        for (const Variant& v : kVariants) {
            Twins t(project, v.kinds, v.meddle, v.watchdog);
            if (v.breakpoint) {
                // A line in the middle of the program's code.
                const TPOUDesc& main = *project.POUList[size_t(project.MainPOU)];
                // For example, a main POU with 9 commands gets a breakpoint at the source line of
                // Code[4].
                if (main.CmdCount > 2)
                    t.Breaks.Set(main.FileName, main.Code[main.CmdCount / 2].SourceLine);
            }
            for (int k = 0; k < 2; ++k)
                if (v.kinds)
                    t.AG[k]->Subscribe(&t.W[k], v.kinds, 0, v.memLast);
            if (v.forces)
                for (auto& ag : t.AG) {
                    ag->Force(0, 1, TR_BOOL, 1);
                    ag->Force(16, 0, TR_BOOL, 1);
                    ag->Force(17, 3, TR_BOOL, 0);
                    ag->Force(48, 0, TypeRef(DT_BYTE), 0x5A);
                    ag->Force(50, 0, TypeRef(DT_INT), 1234);
                }
            // A fixed seed gives the same input sequence on every run; Input writes each byte to
            // both twins.
            std::mt19937 rng(7);
            for (int cycle = 0; cycle < 30; ++cycle) {
                for (int32_t i = 0; i < NUME; ++i)
                    t.Input(i, uint8_t(rng() % 4 == 0 ? rng() : 0));
                // Every fifth cycle moves the clock by 300 ms instead of 9, so timers in the
                // programs can elapse.
                const std::string d = t.Cycle(cycle % 5 == 0 ? 300 : 9);
                ASSERT_EQ(d, "") << prog.name << ", " << v.name << ", cycle " << cycle;
            }
            // Counted on the generic side; by this point both sides have been shown to agree on
            // runtime errors.
            if (t.AG[0]->RuntimeErrors)
                ++failedAtRunTime;
        }
    }
    EXPECT_GT(compiled, 40);
    EXPECT_GT(failedAtRunTime, 10) << "the runtime error fixtures ran into their errors";
}

// The runtime error examples: the same message at the same line, and the cycle halted there.
TEST(FastExecution, RuntimeErrorExamplesStopAtTheSameLine) {
    const fs::path dir = fs::path(KORVO_SOURCE_DIR) / "docs/examples/errors";
    int seen = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Only files whose name starts with "rt_" are taken.
        if (name.rfind("rt_", 0) != 0)
            continue;
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadTextLines(e.path().string(), lines));
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        TProjectDesc project;
        ASSERT_TRUE(Build({name, {text}, {name}}, project)) << name;
        // The watchdog limit is raised far above the default 5000, so long cycles are not cut
        // short by the watchdog before the program's own error.
        Twins t(project, 0, 0, 100000);
        // Runs at most 5 cycles and stops after the first one in which the decoded side records an
        // error, comparing both sides each cycle.
        for (int cycle = 0; cycle < 5 && !t.AG[1]->RuntimeErrors; ++cycle)
            ASSERT_EQ(t.Cycle(10), "") << name;
        // The decoded side has exactly one error, sits halted in step mode and carries a message.
        // Agreement with the generic side was checked by each Cycle.
        EXPECT_EQ(t.AG[1]->RuntimeErrors, 1u) << name;
        EXPECT_EQ(t.AG[1]->FMode, MM_STEP) << name;
        EXPECT_FALSE(t.AG[1]->LastRuntimeError().Message.empty()) << name;
        ++seen;
    }
    EXPECT_GE(seen, 15);
}

// Decoded code follows the code it was made from: a program changed and reset runs the new code.
TEST(FastExecution, RecompiledCodeIsDecodedAgain) {
    Machine m;
    TPOUDesc& p = m.AddPOU(PTPROGRAM, 96);
    Asm(p).Line(1).Lit(OP_LD, T_INT, 5).Line(2).Mem(OP_ST, T_INT, C);
    m.Start();
    m.AG.Cycle();
    EXPECT_EQ(m.Get(C, 2), 5);
    // The same record now loads the variable B: same code buffer, same length.
    p.Code[1].MicroCmd = OP_LD | SRC_MEMORY;
    p.Code[1].ByteAdr = B;
    // Reset comes between the change and the next cycle; a result of 7 rather than 5 shows the
    // changed record was executed.
    m.AG.Reset();
    m.Put(B, 7, 2);
    m.AG.SetMode(MM_RUN);
    m.AG.Cycle();
    EXPECT_EQ(m.Get(C, 2), 7);
}

} // namespace
