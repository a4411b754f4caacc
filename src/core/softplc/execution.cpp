// Instruction execution: one bytecode instruction per ClockCmd, with the run-time type checks, and
// the loop that runs instructions up to the next source line.
// Hot path: no allocation (except a CR level's first use) and no string work unless an error is raised.
#include "model/date_time.h"
#include "softplc/runtime_messages.h"
#include "softplc/soft_plc.h"
#include "softplc/type_classes.h"

#include <algorithm>
#include <cstring>

namespace korvo {

namespace {

using namespace typeclass;

// Keeps the low w bits; w == 0 means all 64, which avoids an undefined shift by 64. With w = 16, v
// becomes v & 0xFFFF.
inline uint64_t Cut(uint64_t v, int w) {
    return w == 0 ? v : v & ((uint64_t(1) << w) - 1);
}

[[noreturn]] void Fail(const char* msg) {
    throw ERuntimeError(msg);
}

// Without a project, an empty static list stands in, so GetTypeDesc always gets a list.
const std::vector<std::unique_ptr<TTypeDesc>>& TypeListOf(const TProjectDesc* P) {
    static const std::vector<std::unique_ptr<TTypeDesc>> none;
    return P ? P->TypeList : none;
}

} // namespace

// Elementary types are checked against their table range. Of all other types, only DT_CR_SLITERAL
// passes, and user types always fail.
bool TSoftAG::CheckRange(int64_t S64, int32_t DataType) {
    if (DataType >= 0 && DataType < IECTYPECOUNT)
        return InRange(S64, kTypes[DataType]);
    return DataType == DT_CR_SLITERAL;
}

void TSoftAG::RaiseTypeMismatch(int32_t OpdDataType) const {
    const auto& types = TypeListOf(Data->ProjectDesc);
    const TTypeDesc* cr = GetTypeDesc(Data->TopCR().DataType, types);
    const TTypeDesc* opd = GetTypeDesc(OpdDataType, types);
    std::string a = cr ? cr->TypeName : "???";
    std::string b = opd ? opd->TypeName : "???";
    std::string msg = "Data type mismatch:   CR is " + a + ", expected " + b;
    throw ERuntimeError(msg);
}

// CR levels are allocated lazily, the only allocation on the hot path. The vectors grow one past
// the new level and the size counters are recomputed: from CRNum 1 with CR.size() 2, CR grows to 3
// and CRSize becomes 8.
void TSoftAG::PushCR() {
    TSoftAGData& D = *Data;
    if (D.CRNum >= MAX_CR_LEVELS)
        Fail(rtmsg::CRStackOverflow);
    size_t next = size_t(D.CRNum) + 1;
    if (D.CR.size() <= next) {
        D.CR.resize(next + 1);
        D.CRSize = uint16_t(4 * (D.CR.size() - 1));
    }
    if (D.CRActions.size() <= next) {
        D.CRActions.resize(next + 1);
        D.CRActionsSize = uint16_t(2 * (D.CRActions.size() - 2));
    }
    // Popped levels keep their TCR object, so re-entering a level reuses it.
    if (!D.CR[next])
        D.CR[next] = std::make_unique<TCR>();
    D.CRNum = uint16_t(next);
    D.CR[next]->Size = SIZEOFCR;
    D.CR[next]->DataType = TR_CR_EMPTY;
}

// The CR must be BOOL-like. For ST, N is not applied here because it negates the stored bit
// instead.
bool TSoftAG::ConditionOfCR(const TAWLCommand& cmd) const {
    const TCR& cr = Data->TopCR();
    if (!BoolLike(cr.DataType))
        Fail(rtmsg::CRNotBool);
    bool cond = cr.Data.U64 != 0;
    if ((cmd.Modifiers & MOD_N) && cmd.Op() != OP_ST)
        cond = !cond;
    return cond;
}

// Byte address of a memory operand of `bytes` bytes, checked against the frames and the memory.
inline int32_t TSoftAG::OperandAddress(const TAWLCommand& cmd, int32_t bytes) const {
    // MemBase counts back from the top frame: with MemBasesNum 3, MemBase 1 selects MemBases[2].
    // The unsigned cast also rejects a negative MemBase.
    if (uint32_t(cmd.MemBase) > MemBasesNum)
        Fail(rtmsg::MemoryOutOfRange);
    const int64_t a = int64_t(MemBases[size_t(MemBasesNum - cmd.MemBase)].Base) + cmd.ByteAdr;
    // The whole operand must fit: a 4-byte operand at DMEMSIZE - 3 fails.
    if (cmd.ByteAdr < 0 || a < 0 || a + bytes > DMEMSIZE)
        Fail(rtmsg::MemoryOutOfRange);
    return int32_t(a);
}

[[gnu::always_inline]] inline void TSoftAG::Execute() {
    TSoftAGData& D = *Data;
    const uint16_t lvl = D.IPNum;
    if (lvl < 1 || lvl > MAX_CALLED_POU_COUNT)
        Fail(rtmsg::UnexpectedBytecode);
    const TRunLevel& L = FLevel[lvl];
    const uint16_t ip = D.IP[lvl];
    // This happens when a called POU returned to a caller whose last instruction was the call.
    if (ip >= L.Count) {
        // A level that became current by a return right at its end.
        EndOfCode();
        return;
    }
    const TAWLCommand& cmd = L.Code[ip];
    const uint16_t op = cmd.Op();
    ++ExecutedCmds;

    // Opens a parenthesis: pushes a CR level and records the deferred opcode and N flag, which
    // CLOSE later applies.
    if (cmd.Modifiers & MOD_B) {
        if (!Deferrable(op))
            Fail(rtmsg::UnexpectedBytecode);
        PushCR();
        D.CRActions[D.CRNum] = uint16_t(op | ((cmd.Modifiers & MOD_N) ? 1 : 0));
        SendNotifyCRChange();
        ++D.IP[lvl];
    } else if ((op >= OP_LD && op <= OP_CLOSE) || (op >= OP_ABS && op <= OP_SHR)) {
        Operation(cmd, op);
        ++D.IP[lvl];
    } else {
        Control(cmd, op);
    }

    // Checks the level that is current now, since a call or return may have changed it. EndOfCode
    // pops one level; a caller that is then also at its end is handled on the next Execute.
    const uint16_t cur = D.IPNum;
    if (D.IP[cur] >= FLevel[cur].Count)
        EndOfCode();
}

void TSoftAG::ClockCmd() {
    Execute();
}

// Runs up to the first instruction of another source line, never stopping in library code.
void TSoftAG::RunLine() {
    RunLineInline();
}

// What repeated Clock does in run mode during the program phase, without the per-Clock call:
// one count (and statistics check) and one NotifyStep per source line.
bool TSoftAG::RunProgram() {
    // With fast execution on, the decoded-code loop takes over entirely.
    if (FFastExecution)
        return RunProgramFast();
    FBreakHit = false;
    try {
        // The loop ends once a breakpoint switches to step mode or the program phase is over; each
        // pass is one source line.
        while (FMode == MM_RUN && Data->Cycle == PROG) {
            // CmdCounter counts source lines here, not instructions, so CmdPSec holds lines per
            // second in this loop.
            ++CmdCounter;
            const uint32_t now = FTicks->TickCount();
            if (TicksSince(now, LastCmdStatTime) >= 1000) {
                CmdPSec = CmdCounter;
                CmdCounter = 0;
                LastCmdStatTime = now;
            }
            RunLineInline();
            // Checked after a line boundary, so a halt comes before the new line's first
            // instruction.
            if (FBreakpoints && AtBreakpoint()) [[unlikely]] {
                FBreakHit = true;
                SetMode(MM_STEP);
            }
            SendNotifyStep(PROG);
        }
    } catch (const ERuntimeError& e) {
        ReportRuntimeError(e);
        SendNotifyStep(PROG);
        return false;
    }
    return true;
}

[[gnu::always_inline]] inline void TSoftAG::RunLineInline() {
    TSoftAGData& D = *Data;
    uint16_t refLevel = D.IPNum;
    const TPOUDesc* refPOU = FLevel[refLevel].POU;
    int32_t refLine = LevelLine();
    // The watchdog budget is what remains of the per-cycle limit: with WatchdogLimit 1000 and
    // FCycleCmds 990, ten more instructions run and the eleventh pass throws. A cycle already at
    // the limit throws at once.
    uint64_t budget = WatchdogLimit > FCycleCmds ? WatchdogLimit - FCycleCmds : 0;
    for (;;) {
        if (budget-- == 0) {
            FCycleCmds = 0; // stepping on after the report may continue the loop under the debugger
            throw ERuntimeError(rtmsg::Watchdog);
        }
        ++FCycleCmds;
        Execute();
        if (D.Cycle != PROG)
            return; // end of the main program; its end line differs from every code line
        const uint16_t lvl = D.IPNum;
        // After a return below the reference level, the caller becomes the reference, so the line
        // is judged against the caller's position as it stands after the return.
        if (lvl < refLevel) {
            refLevel = lvl;
            refPOU = FLevel[lvl].POU;
            refLine = LevelLine();
        }
        const TRunLevel& L = FLevel[lvl];
        // Library levels never end a line; running goes on until the code returns to user code.
        if (L.Library)
            continue;
        const uint16_t ip = D.IP[lvl];
        const int32_t line = ip < L.Count ? L.Code[ip].SourceLine : LevelLine();
        // Entering a called user POU changes the POU, so the run stops at the callee's first line.
        if (L.POU != refPOU || line != refLine)
            return;
    }
}

// Operations 0x10..0x100 and 0x140..0x1A0: steps from the effective command to the CR update.
// Raises before anything moves the instruction pointer; the caller advances.
[[gnu::always_inline]] inline void TSoftAG::Operation(const TAWLCommand& cmd, uint16_t op) {
    TSoftAGData& D = *Data;
    TCR* cr = D.CR[D.CRNum].get();
    int32_t opdType;
    TModifiers mods;
    int64_t opd = 0;
    bool loaded = false;

    // CLOSE pops the level; the deferred action gives the operation and N, and the popped CR's
    // value and type become the operand for the level below. AND N( … ) stores OP_AND | 1, giving
    // OP_AND with MOD_N.
    if (op == OP_CLOSE) {
        // Level 1 is the base CR, so fewer than two levels means no parenthesis is open.
        if (D.CRNum < 2)
            Fail(rtmsg::NoOpenParen);
        const uint16_t action = D.CRActions[D.CRNum];
        const TCR* popped = cr;
        --D.CRNum;
        cr = D.CR[D.CRNum].get();
        op = uint16_t(action & 0xFFF0);
        mods = (action & 1) ? MOD_N : TModifiers(0);
        opdType = popped->DataType;
        // Action 0 marks the level pushed by a function block call.
        if (op == 0) {
            // A level opened by a function block call: nothing deferred to apply.
            SendNotifyCRChange();
            return;
        }
        opd = ReadTyped(popped->Data.Bytes, Slot(opdType), cmd.BitAdr);
        loaded = true;
    } else {
        opdType = cmd.DataType;
        mods = cmd.Modifiers;
        // ST, ABS and NOT read no operand; opd stays 0 and loaded stays false.
        if (op != OP_ST && op != OP_ABS && op != OP_NOT) {
            loaded = true;
            const int s = Slot(opdType);
            const int32_t n = kTypes[s].read;
            switch (cmd.Source()) {
            case SRC_MEMORY:
                if (n > 0)
                    opd = ReadTyped(&D.DMemory[size_t(OperandAddress(cmd, n))], s, cmd.BitAdr);
                break;
            case SRC_ABSOLUTE:
            case SRC_REFERENCE:
                if (n > 0) {
                    uint8_t bit = cmd.BitAdr;
                    // IndirectAddress may replace bit before the read.
                    const int32_t a = IndirectAddress(cmd, n, bit); // sets bit first
                    opd = ReadTyped(&D.DMemory[size_t(a)], s, bit);
                }
                break;
            case SRC_CONST: {
                const TRunLevel& L = FLevel[D.IPNum];
                if (n > 0) {
                    // A constant reaching past the level's constant memory is bad bytecode.
                    if (uint64_t(cmd.OpdLong) + uint64_t(n) > L.ConstSize)
                        Fail(rtmsg::UnexpectedBytecode);
                    opd = ReadTyped(L.Const + cmd.OpdLong, s, cmd.BitAdr);
                }
                break;
            }
            case SRC_TICKS:
                // The tick count, reduced modulo TIME_OF_DAY_MS.
                opd = int64_t(FTicks->TickCount() % TIME_OF_DAY_MS);
                break;
            default:
                Fail(rtmsg::UnexpectedBytecode);
            }
        }
    }

    // Operand negation.
    if ((mods & MOD_N) && loaded) {
        // N applies only to a value actually read; the result is 0 or 1 from its low bit.
        if (!BoolLike(opdType))
            Fail(rtmsg::OperandNotBool);
        opd = (opd & 1) ? 0 : 1;
    }

    // An integer literal meeting a real operand (or stored into a real variable) is that real number.
    if (cr->DataType == TR_SLITERAL && (opdType == TR_REAL || opdType == TR_LREAL)) [[unlikely]] {
        // A CR literal of 3 meeting a REAL operand becomes 3.0 in that operand's real encoding,
        // and takes its type.
        cr->Data.U64 = RealBits(opdType, double(cr->Data.S64));
        cr->DataType = int16_t(opdType);
    }
    const int32_t crType = cr->DataType;
    const int crSlot = Slot(crType);
    const TTypeInfo& crInfo = kTypes[crSlot];
    const bool shiftOp = op >= OP_ROL && op <= OP_SHR;

    // LD replaces value and type without any class or range check.
    if (op == OP_LD) {
        cr->Data.S64 = opd;
        cr->DataType = int16_t(opdType);
        SendNotifyCRChange();
        return;
    }

    // REAL CRs and date-class CRs, or an untyped literal meeting a date operand, leave the integer
    // path here; ST is excluded and handled below.
    if (crInfo.cls == C_REAL && op != OP_ST) [[unlikely]] {
        RealOperation(op, opd, opdType);
        return;
    }
    if ((crInfo.cls == C_DATE || (crType == TR_SLITERAL && IsDateType(opdType))) && op != OP_ST)
        [[unlikely]] {
        DateTimeOperation(op, opd, opdType);
        return;
    }

    // CR class check.
    switch (crInfo.cls) {
    // Fail does not return, so no case falls through.
    case C_EMPTY:
        Fail(rtmsg::CREmpty);
    case C_BIT:
        if ((op >= OP_ADD && op <= OP_DIV) || op == OP_ABS || op == OP_MOD)
            Fail(rtmsg::CRNotNumOrTime);
        break;
    case C_NUM:
        if ((op >= OP_AND && op <= OP_XOR) || op == OP_NOT || shiftOp)
            Fail(rtmsg::CRNotBit);
        break;
    case C_TIME:
        if ((op >= OP_AND && op <= OP_XOR) || op == OP_NOT || shiftOp)
            Fail(rtmsg::CRNotBit);
        if (op == OP_ABS || op == OP_MOD)
            Fail(rtmsg::CRNotNum);
        break;
    default:
        break;
    }

    // Operand check.
    if (op != OP_ABS && op != OP_NOT) {
        if (shiftOp) {
            const TClass oc = kTypes[Slot(opdType)].cls;
            if (oc != C_SLIT && oc != C_NUM)
                Fail(rtmsg::OperandNotNum);
            if (opd < 0 || opd > 255)
                Fail(rtmsg::OperandOutOfRange);
        } else {
            switch (crInfo.cls) {
            case C_BIT:
            case C_NUM:
                // A literal operand must fit the CR's type; a typed operand must have exactly the
                // CR's type.
                if (opdType == TR_SLITERAL) {
                    if (!InRange(opd, crInfo))
                        Fail(rtmsg::OperandLiteralOutOfRange);
                } else if (opdType != crType) {
                    RaiseTypeMismatch(opdType);
                }
                break;
            case C_TIME:
                // TIME multiplies and divides by a number or a literal, but adds and subtracts
                // only TIME.
                if (op == OP_MUL || op == OP_DIV) {
                    const TClass oc = kTypes[Slot(opdType)].cls;
                    if (oc != C_SLIT && oc != C_NUM)
                        Fail(rtmsg::OperandNotNum);
                } else if (opdType != TR_TIME) {
                    Fail(rtmsg::OperandNotTime);
                }
                break;
            // A literal CR must fit the operand's elementary type.
            case C_SLIT: {
                // Only elementary types have a range; any other operand type fails.
                const int os = Slot(opdType);
                if (os != SLOT_SLIT && (os >= IECTYPECOUNT || !InRange(cr->Data.S64, kTypes[os])))
                    Fail(rtmsg::CRLiteralOutOfRange);
                break;
            }
            default:
                break;
            }
        }
    }

    // The operation.
    const uint64_t a = cr->Data.U64;
    // All arithmetic runs on 64-bit patterns; comparisons and division reinterpret them as signed.
    const uint64_t b = uint64_t(opd);
    uint64_t r;
    switch (op) {
    case OP_AND:
        r = a & b;
        break;
    case OP_OR:
        r = a | b;
        break;
    case OP_XOR:
        r = a ^ b;
        break;
    case OP_ADD:
        r = a + b;
        break;
    case OP_SUB:
        r = a - b;
        break;
    case OP_MUL:
        r = a * b;
        break;
    case OP_DIV:
    case OP_MOD:
        if (opd == 0)
            Fail(rtmsg::DivisionByZero);
        // MOD by -1 is always 0.
        if (opd == -1) // INT64_MIN / -1 traps; the wrapped result is what 64-bit arithmetic gives
            r = op == OP_DIV ? uint64_t(0) - a : 0;
        else
            r = uint64_t(op == OP_DIV ? int64_t(a) / opd : int64_t(a) % opd);
        break;
    case OP_GT:
        r = int64_t(a) > opd;
        break;
    case OP_GE:
        r = int64_t(a) >= opd;
        break;
    case OP_EQ:
        r = int64_t(a) == opd;
        break;
    case OP_NE:
        r = int64_t(a) != opd;
        break;
    case OP_LE:
        r = int64_t(a) <= opd;
        break;
    case OP_LT:
        r = int64_t(a) < opd;
        break;
    case OP_ABS:
        // INT64_MIN stays as it is, since its negation wraps back to itself.
        r = int64_t(a) < 0 ? uint64_t(0) - a : a;
        break;
    case OP_NOT:
        // Cutting to the type width keeps the inverted bits inside it: NOT of a 16-bit 0 gives
        // 0xFFFF, not all 64 ones.
        r = Cut(~a, crInfo.cut);
        break;
    case OP_SHL:
        // Shifts of 64 or more give 0, avoiding the undefined C++ shift.
        r = Cut(b >= 64 ? 0 : a << b, crInfo.cut);
        break;
    case OP_SHR:
        r = b >= 64 ? 0 : a >> b;
        break;
    case OP_ROL:
    case OP_ROR: {
        // The rotate width comes from the type table; a user type takes its DataSize, and anything
        // unusable falls back to 64 bits.
        int n = crInfo.width;
        if (crSlot == SLOT_OTHER) {
            const TTypeDesc* td = GetTypeDesc(crType, TypeListOf(D.ProjectDesc));
            n = td ? td->DataSize : 64;
        }
        if (n <= 0 || n > 64)
            n = 64;
        const uint64_t v = Cut(a, n == 64 ? 0 : n);
        // The count is taken modulo the width: 9 on an 8-bit value rotates by 1. c == 0 also
        // avoids a shift by n.
        const unsigned c = unsigned(b % unsigned(n));
        if (c == 0)
            r = v;
        else if (op == OP_ROL)
            r = (v >> (n - c)) | (v << c);
        else
            r = (v << (n - c)) | (v >> c);
        // With n = 8, v = 0x81 and ROL 1: 0x01 | 0x102 = 0x103, and a cut of 8 leaves 0x03.
        r = Cut(r, crInfo.cut);
        break;
    }
    case OP_ST: {
        // A conditional store that does not fire leaves memory and the CR unchanged and sends no
        // notification.
        if (!CheckModifierCond(cmd))
            return;
        const uint64_t value = a; // copied: notifications below may change the CR stack
        const int ts = Slot(cmd.DataType);
        uint8_t bitAdr = cmd.BitAdr;
        // A BOOL store is a read-modify-write of one byte; N flips the stored bit.
        if (ts == DT_BOOL) {
            const int32_t addr =
                cmd.Source() == SRC_MEMORY ? OperandAddress(cmd, 1) : IndirectAddress(cmd, 1, bitAdr);
            uint8_t bit = uint8_t(value & 1);
            if (cmd.Modifiers & MOD_N)
                bit ^= 1;
            const uint8_t mask = uint8_t(1u << (bitAdr & 7));
            const uint8_t old = D.DMemory[size_t(addr)];
            StoreByte(addr, bit ? uint8_t(old | mask) : uint8_t(old & ~mask));
            return;
        }
        // Target or CR types whose class comes at or after C_REAL in TClass must match exactly;
        // lower classes store the CR's bits into any width.
        if ((kTypes[ts].cls >= C_REAL || crInfo.cls >= C_REAL) && crType != cmd.DataType) [[unlikely]]
            RaiseTypeMismatch(cmd.DataType);
        // 0xFF means the width comes from the type description, in bytes capped at 8: a DataSize
        // of 16 stores 2 bytes.
        int32_t n = kTypes[ts].store;
        if (n == 0xFF) {
            const TTypeDesc* td = GetTypeDesc(cmd.DataType, TypeListOf(D.ProjectDesc));
            n = td && td->DataSize > 0 ? std::min(td->DataSize / 8, 8) : 0;
        }
        if (n > 0) {
            const int32_t addr =
                cmd.Source() == SRC_MEMORY ? OperandAddress(cmd, n) : IndirectAddress(cmd, n, bitAdr);
            // Addresses from NUME + NUMA upward, with no memory subscriber and no forcing, are
            // written directly. Everything else goes through StoreByte. Bytes go out least
            // significant first: 0x1234 in 2 bytes is 0x34, 0x12.
            if (addr >= NUME + NUMA && !(FKindsInUse & NOTIFY_MEM) && !FForceActive) {
                // Nothing to mirror into the buffers and nobody to notify: one little-endian write.
                for (int32_t i = 0; i < n; ++i)
                    D.DMemory[size_t(addr + i)] = uint8_t(value >> (8 * i));
            } else {
                for (int32_t i = 0; i < n; ++i)
                    StoreByte(addr + i, uint8_t(value >> (8 * i)));
            }
        }
        return;
    }
    default:
        r = a;
        break;
    }
    cr->Data.U64 = r;

    // After the operation.
    switch (op) {
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
        // A literal CR takes the operand's type (5 + an INT variable is INT), then the result must
        // fit that type.
        if (cr->DataType == TR_SLITERAL)
            cr->DataType = int16_t(opdType);
        if (!InRange(cr->Data.S64, kTypes[Slot(cr->DataType)]))
            Fail(rtmsg::ResultOutOfRange);
        break;
    case OP_GT:
    case OP_GE:
    case OP_EQ:
    case OP_NE:
    case OP_LE:
    case OP_LT:
        cr->DataType = TR_BOOL;
        break;
    default:
        break;
    }
    SendNotifyCRChange();
}

// JMP, RET, conversion, frames and calls. Each advances (or jumps) itself.
void TSoftAG::Control(const TAWLCommand& cmd, uint16_t op) {
    TSoftAGData& D = *Data;
    const uint16_t lvl = D.IPNum;
    switch (op) {
    case OP_JMP:
        if (CheckModifierCond(cmd))
            D.IP[lvl] = cmd.OpdWord0;
        else
            ++D.IP[lvl];
        return;

    // A conditional RET that does not fire just moves on to the next instruction.
    case OP_RET:
        if (!CheckModifierCond(cmd)) {
            ++D.IP[lvl];
            return;
        }
        // Setting the IP to Count makes Execute's end check call EndOfCode, which ends the program
        // phase.
        if (lvl <= 1) {
            // In the main program: the program's part of the cycle ends here.
            D.IP[lvl] = uint16_t(FLevel[lvl].Count);
            return;
        }
        // Drops the CR level the FB call pushed.
        if (FLevel[lvl].IsFB && D.CRNum > 1) {
            --D.CRNum;
            SendNotifyCRChange();
        }
        // The caller's IP already points past the call, which advanced it before entering.
        --D.IPNum;
        --RunningPOUNum;
        SendNotifyPOUChange();
        return;

    case OP_CONV: {
        TCR& cr = D.TopCR();
        const int32_t src = cmd.OpdWord0, dst = cmd.OpdWord1;
        if (src >= IECTYPECOUNT || dst >= IECTYPECOUNT)
            Fail(rtmsg::UnexpectedBytecode);
        if (cr.DataType == TR_CR_EMPTY)
            Fail(rtmsg::CREmpty);
        if (kTypes[src].cls == C_REAL || kTypes[dst].cls == C_REAL) {
            RealConversion(src, dst);
            ++D.IP[lvl];
            return;
        }
        if (kTypes[src].cls == C_DATE || kTypes[dst].cls == C_DATE) {
            DateTimeConversion(src, dst);
            ++D.IP[lvl];
            return;
        }
        // A literal CR is accepted as any source type except TIME; otherwise the CR must hold
        // exactly the source type.
        if (cr.DataType == TR_SLITERAL ? src == DT_TIME : cr.DataType != TypeRef(src))
            RaiseTypeMismatch(TypeRef(src));
        // Only the type label changes; the value must already fit the target type.
        if (!CheckRange(cr.Data.S64, dst))
            throw ERuntimeError(std::string(rtmsg::ValueOutOfRangeOfType) + IECTYPES[size_t(dst)].TypeName);
        cr.DataType = int16_t(TypeRef(dst));
        SendNotifyCRChange();
        ++D.IP[lvl];
        return;
    }

    case OP_PUSHFRAME:
    case OP_PUSHFB: {
        if (MemBasesNum >= MAX_MEMBASES)
            Fail(rtmsg::TooManyFrames);
        const TMemBase& top = MemBases[MemBasesNum];
        int64_t base, size;
        // PUSHFRAME places a frame of OpdLong bytes at the current frame top; PUSHFB places an
        // instance at OpdWord0 within the top frame, OpdWord1 bytes long.
        if (op == OP_PUSHFRAME) {
            // Above all memory in use: never overlaps the variables of a caller whose
            // instance frame is the top frame.
            base = FFrameTop[MemBasesNum];
            size = int64_t(cmd.OpdLong);
        } else {
            base = int64_t(top.Base) + cmd.OpdWord0;
            size = cmd.OpdWord1;
        }
        if (base < 0 || size < 0 || base + size > DMEMSIZE)
            Fail(rtmsg::OutOfDataMemory);
        const int32_t below = FFrameTop[MemBasesNum];
        ++MemBasesNum;
        MemBases[MemBasesNum] = TMemBase{int32_t(base), int32_t(size)};
        // The frame top never falls: with a top of 100, an FB at 40 of size 20 keeps it at 100,
        // and a following PUSHFRAME of 30 goes to 100..130.
        FFrameTop[MemBasesNum] = std::max<int32_t>(below, int32_t(base + size));
        SendNotifyMemChange(0, 0, 8, 0);
        ++D.IP[lvl];
        return;
    }

    case OP_POPFRAME:
    case OP_POPFB:
        if (MemBasesNum == 0)
            Fail(rtmsg::UnexpectedBytecode);
        --MemBasesNum;
        SendNotifyMemChange(0, 0, 8, 0);
        ++D.IP[lvl];
        return;

    case OP_BIND:
        BindReference(cmd);
        ++D.IP[lvl];
        return;

    case OP_CALLFUN:
    case OP_CALLFB: {
        // Only FB calls are conditional; a skipped call just advances.
        if (op == OP_CALLFB && !CheckModifierCond(cmd)) {
            ++D.IP[lvl];
            return;
        }
        if (lvl >= MAX_CALLED_POU_COUNT)
            Fail(rtmsg::TooManyCalls);
        const TProjectDesc* P = D.ProjectDesc;
        const int32_t pou = cmd.OpdWord0;
        if (!P || size_t(pou) >= P->POUList.size() || !P->POUList[size_t(pou)])
            Fail(rtmsg::UnexpectedBytecode);
        // Checked before any state changes, because the FB call pushes a CR level after the switch
        // of level.
        if (op == OP_CALLFB && D.CRNum >= MAX_CR_LEVELS)
            Fail(rtmsg::CRStackOverflow);
        // Advancing first makes the return resume after the call.
        ++D.IP[lvl];
        const uint16_t next = uint16_t(lvl + 1);
        D.IPNum = next;
        D.IP[next] = 0;
        RunningPOUNum = next;
        EnterLevel(next, pou);
        // A function shares the caller's CR stack and starts with the top level empty; an FB gets
        // a new level with action 0, which RET or the end of the code pops again.
        if (op == OP_CALLFUN) {
            D.TopCR().DataType = TR_CR_EMPTY;
            SendNotifyCRChange();
            SendNotifyPOUChange();
        } else {
            SendNotifyPOUChange();
            PushCR();
            D.CRActions[D.CRNum] = 0;
            SendNotifyCRChange();
        }
        return;
    }

    default:
        Fail(rtmsg::UnexpectedBytecode);
    }
}

// The running level's code has ended: the main program ends its cycle, a called POU returns.
void TSoftAG::EndOfCode() {
    TSoftAGData& D = *Data;
    // The end of the main program switches to DATAWRITE and measures the cycle; adding CycleTime
    // moves CycleStartTime to now.
    if (D.IPNum <= 1) {
        D.Cycle = DATAWRITE;
        const uint32_t now = FTicks->TickCount();
        CycleTime = TicksSince(now, CycleStartTime);
        CycleStartTime += CycleTime;
        return;
    }
    // Like RET, an FB level drops the CR level pushed at its call.
    if (FLevel[D.IPNum].IsFB && D.CRNum > 1)
        --D.CRNum;
    --D.IPNum;
    --RunningPOUNum;
    SendNotifyPOUChange();
}

} // namespace korvo
