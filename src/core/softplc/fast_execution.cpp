// The run-mode program phase on decoded code: what RunProgram does line by line, with the
// frequent instructions executed by specialised handlers and threaded dispatch.
//
// A handler runs only what it can prove at that moment: the CR has the type it expects, the
// address is inside the memory, nobody is to be told about the change. In every other case it
// hands the very instruction, untouched, to the generic code (ClockCmd), which defines each
// operation, its checks and its messages. Between such hand-overs the run state lives in locals;
// it is written back before anything outside this loop can look at it (the generic code, a
// notification, an error).
//
// Source lines are counted as the per-line loop counts them. While nobody listens to steps and
// no breakpoint is set, a line boundary within straight code costs a comparison; otherwise each
// boundary does what the per-line loop does (breakpoint test, NotifyStep, mode test, statistics).
// The statistics clock is read at the start of a line after anything that may have moved it (a
// delivery to a connector) and every kClockLines lines otherwise.
#include "softplc/decoded_code.h"
#include "softplc/runtime_messages.h"
#include "softplc/soft_plc.h"
#include "softplc/type_classes.h"

#include "softplc/breakpoints.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && !defined(KORVO_NO_THREADED_CODE)
#define KORVO_THREADED_CODE 1
#else
#define KORVO_THREADED_CODE 0
#endif

// Each handler keeps its own dispatch jump (merged, they would share one badly predicted jump).
#if KORVO_THREADED_CODE && !defined(__clang__)
#pragma GCC optimize("no-crossjumping", "no-gcse")
#endif

namespace korvo {

namespace {

using namespace typeclass;

constexpr uint32_t kClockLines = 256;

// The code of a level without a POU: its end, for the generic code to deal with.
const TDecodedCmd kNoCode[1] = {{H_GENERIC, 0, 0, 0, 0, 0, 0, kEndOfCodeLine, 0, 0}};

// Row of the type table of an elementary CR type, or IECTYPECOUNT or more.
inline uint32_t ElementarySlot(int16_t crType) {
    return uint32_t(-1 - int32_t(crType));
}

} // namespace

bool TSoftAG::RunProgramFast() {
    FBreakHit = false;
    TSoftAGData& D = *Data;
    uint8_t* const mem = D.DMemory.data();

    uint16_t lvl = 0;
    const TDecodedCmd* code = kNoCode; // decoded code of the running level
    const TDecodedCmd* end = kNoCode;  // its end-of-code record
    const TDecodedCmd* pc = kNoCode;   // the next instruction
    TCR* cr = nullptr;                 // the current result
    uint32_t fb = 0;                   // base of the top memory frame
    int32_t quickLine = 0;             // a record of another line ends the current line
    uint16_t refLevel = 0;             // where the current line began
    const TPOUDesc* refPOU = nullptr;
    int32_t refLine = 0;
    uint64_t cyc = FCycleCmds; // instructions of this cycle so far
    uint64_t stop = 0;         // the watchdog stops the cycle before this instruction
    uint64_t synced = cyc;     // cyc when ExecutedCmds was last brought up to date
    // Lines that may still begin without the per-line work (0: the next does it); lines begun
    // and not yet added to CmdCounter are lightStart - lightLines.
    uint32_t lightLines = 0, lightStart = 0;
    uint32_t deliveries = FDeliveries;
    uint16_t mbn = 0;    // MemBasesNum as the locals know it
    uint32_t kinds = 0;  // FKindsInUse as the locals know it
    bool forced = false; // FForceActive as the locals know it
    bool crQuiet = true, light = false;
    // Bytes whose change someone is told about (empty: memFirst > memLast), and the soft PLC's
    // union of the ranges asked for, as the locals know it.
    int32_t memFirst = 0, memLast = -1, rangeFirst = 0, rangeLast = -1;
    int32_t notifyOfs = 0; // byte of a memory change to be delivered

    // Writes the locals back into the soft PLC.
    auto sync = [&] {
        if (code != kNoCode)
            D.IP[lvl] = uint16_t(pc - code);
        ExecutedCmds += cyc - synced;
        synced = cyc;
        FCycleCmds = cyc;
        CmdCounter += int32_t(lightStart - lightLines);
        lightStart = lightLines;
    };
    // The next line boundary does the per-line work.
    auto heavy = [&] {
        CmdCounter += int32_t(lightStart - lightLines);
        lightStart = lightLines = 0;
    };
    // The start of a line: count it, and the lines per second once a second has passed.
    auto countLine = [&] {
        ++CmdCounter;
        const uint32_t now = FTicks->TickCount();
        if (TicksSince(now, LastCmdStatTime) >= 1000) {
            CmdPSec = CmdCounter;
            CmdCounter = 0;
            LastCmdStatTime = now;
        }
    };
    // Whether a connector left the run state as the locals hold it.
    auto unchanged = [&] {
        return D.Cycle == PROG && D.IPNum == lvl && code != kNoCode && D.IP[lvl] == uint16_t(pc - code) &&
               D.CR[D.CRNum].get() == cr && MemBasesNum == mbn && uint32_t(MemBases[mbn].Base) == fb &&
               FKindsInUse == kinds && FForceActive == forced && FMemInUseFirst == rangeFirst &&
               FMemInUseLast == rangeLast;
    };
    // Reads the run state after the generic code or a connector may have changed it.
    auto reload = [&] {
        lvl = D.IPNum;
        if (lvl >= 1 && lvl <= MAX_CALLED_POU_COUNT && FLevel[lvl].Fast) {
            const TRunLevel& L = FLevel[lvl];
            code = L.Fast;
            end = code + L.Count;
            const uint16_t ip = D.IP[lvl];
            pc = ip <= L.Count ? code + ip : end;
        } else {
            code = end = pc = kNoCode;
        }
        cr = D.CR[D.CRNum].get();
        mbn = MemBasesNum;
        fb = uint32_t(MemBases[mbn].Base);
        kinds = FKindsInUse;
        forced = FForceActive;
        crQuiet = !(kinds & NOTIFY_CR);
        rangeFirst = FMemInUseFirst;
        rangeLast = FMemInUseLast;
        memFirst = (kinds & NOTIFY_MEM) ? rangeFirst : 0;
        memLast = (kinds & NOTIFY_MEM) ? rangeLast : -1;
        light = !(kinds & NOTIFY_STEP) && !(FBreakpoints && !FBreakpoints->Empty());
    };

    try {
        goto LINE_START;

#if KORVO_THREADED_CODE
#define KORVO_LABEL_ADDRESS(name) &&L_##name,
        static const void* const kLabels[H_COUNT] = {KORVO_FAST_HANDLERS(KORVO_LABEL_ADDRESS)};
#undef KORVO_LABEL_ADDRESS
#define DISPATCH()                                                                                           \
    do {                                                                                                     \
        if (cyc == stop)                                                                                     \
            goto WATCHDOG;                                                                                   \
        ++cyc;                                                                                               \
        goto* kLabels[pc->Handler];                                                                          \
    } while (0)
#define HANDLER(name) L_##name:
#else
#define DISPATCH() goto DISPATCH_TOP
#define HANDLER(name) case name:
#endif

// The next record, or a jump; a record of another line (or the end of the code) ends the line.
#define NEXT_AT(target)                                                                                      \
    do {                                                                                                     \
        pc = (target);                                                                                       \
        if (pc->Line != quickLine)                                                                           \
            goto BOUNDARY;                                                                                   \
        DISPATCH();                                                                                          \
    } while (0)
#define NEXT() NEXT_AT(pc + 1)
// After a store of the byte at ofs or a frame change (ofs 0): the next record, or first the
// connectors that want to know.
#define MEM_DONE(ofs)                                                                                        \
    do {                                                                                                     \
        if (int32_t(ofs) >= memFirst && int32_t(ofs) <= memLast) {                                           \
            notifyOfs = int32_t(ofs);                                                                        \
            goto MEM_NOTIFY;                                                                                 \
        }                                                                                                    \
        NEXT();                                                                                              \
    } while (0)
// After a change of the CR: the next record, or first the connectors that want to know.
#define CR_DONE()                                                                                            \
    do {                                                                                                     \
        if (!crQuiet)                                                                                        \
            goto CR_NOTIFY;                                                                                  \
        NEXT();                                                                                              \
    } while (0)

// The byte address of a memory operand of n bytes; the generic code judges any other.
#define OPERAND_ADDRESS(n)                                                                                   \
    uint32_t addr;                                                                                           \
    if (pc->Frame == 0)                                                                                      \
        addr = fb + uint32_t(pc->Ofs);                                                                       \
    else if (pc->Frame <= MemBasesNum)                                                                       \
        addr = uint32_t(MemBases[size_t(MemBasesNum - pc->Frame)].Base) + uint32_t(pc->Ofs);                 \
    else                                                                                                     \
        goto GENERIC;                                                                                        \
    if (addr > uint32_t(DMEMSIZE - (n)))                                                                     \
        goto GENERIC;

// Operand fetches: a BOOL bit (negated by N), a 1..4-byte signed or unsigned value (read as four
// bytes, so only where four are inside the memory), a constant.
#define FETCH_B                                                                                              \
    OPERAND_ADDRESS(1)                                                                                       \
    const int64_t opd = int64_t(((mem[addr] >> pc->Bit) & 1) ^ pc->Flip);
#define FETCH_MS                                                                                             \
    OPERAND_ADDRESS(4)                                                                                       \
    uint32_t raw;                                                                                            \
    std::memcpy(&raw, mem + addr, 4);                                                                        \
    const int64_t opd = int64_t(int32_t(raw << pc->Bit) >> pc->Bit);
#define FETCH_MU                                                                                             \
    OPERAND_ADDRESS(4)                                                                                       \
    uint32_t raw;                                                                                            \
    std::memcpy(&raw, mem + addr, 4);                                                                        \
    const int64_t opd = int64_t(uint32_t(raw << pc->Bit) >> pc->Bit);
#define FETCH_C const int64_t opd = pc->Value;
#define FETCH_L FETCH_C

// LD: the operand with its type.
#define LOAD(name, FETCH)                                                                                    \
    HANDLER(name) {                                                                                          \
        FETCH                                                                                                \
        cr->Data.S64 = opd;                                                                                  \
        cr->DataType = pc->Type;                                                                             \
        CR_DONE();                                                                                           \
    }

// AND, OR, XOR, compare with a typed operand: the CR has the operand's type.
#define TYPED_BINARY(name, FETCH, EXPR, RESULT_TYPE)                                                         \
    HANDLER(name) {                                                                                          \
        if (cr->DataType != pc->Type)                                                                        \
            goto GENERIC;                                                                                    \
        FETCH                                                                                                \
        const uint64_t a = cr->Data.U64;                                                                     \
        const uint64_t b = uint64_t(opd);                                                                    \
        cr->Data.U64 = uint64_t(EXPR);                                                                       \
        RESULT_TYPE;                                                                                         \
        CR_DONE();                                                                                           \
    }
#define KEEP_TYPE (void)0
#define BOOL_TYPE cr->DataType = int16_t(TR_BOOL)
#define BITWISE(op, OPX)                                                                                     \
    TYPED_BINARY(H_##op##_B, FETCH_B, a OPX b, KEEP_TYPE)                                                    \
    TYPED_BINARY(H_##op##_MU, FETCH_MU, a OPX b, KEEP_TYPE)                                                  \
    TYPED_BINARY(H_##op##_C, FETCH_C, a OPX b, KEEP_TYPE)                                                    \
    HANDLER(H_##op##_L) {                                                                                    \
        const uint32_t s = ElementarySlot(cr->DataType);                                                     \
        if (s >= uint32_t(IECTYPECOUNT) || kTypes[s].cls != C_BIT || !InRange(pc->Value, kTypes[s]))         \
            goto GENERIC;                                                                                    \
        cr->Data.U64 = cr->Data.U64 OPX uint64_t(pc->Value);                                                 \
        CR_DONE();                                                                                           \
    }
#define COMPARE(op, OPX)                                                                                     \
    TYPED_BINARY(H_##op##_B, FETCH_B, int64_t(a) OPX int64_t(b), BOOL_TYPE)                                  \
    TYPED_BINARY(H_##op##_MS, FETCH_MS, int64_t(a) OPX int64_t(b), BOOL_TYPE)                                \
    TYPED_BINARY(H_##op##_MU, FETCH_MU, int64_t(a) OPX int64_t(b), BOOL_TYPE)                                \
    TYPED_BINARY(H_##op##_C, FETCH_C, int64_t(a) OPX int64_t(b), BOOL_TYPE)                                  \
    HANDLER(H_##op##_L) {                                                                                    \
        const uint32_t s = ElementarySlot(cr->DataType);                                                     \
        if (s >= uint32_t(IECTYPECOUNT) || (kTypes[s].cls != C_BIT && kTypes[s].cls != C_NUM) ||             \
            !InRange(pc->Value, kTypes[s]))                                                                  \
            goto GENERIC;                                                                                    \
        cr->Data.U64 = int64_t(cr->Data.U64) OPX pc->Value;                                                  \
        cr->DataType = int16_t(TR_BOOL);                                                                     \
        CR_DONE();                                                                                           \
    }

// ADD, SUB, MUL, DIV, MOD. A typed operand has the CR's type (range from the decoded slot); an
// untyped literal meets a numeric CR inside its range. GUARD rejects a divisor the generic code
// must see; a result out of range is left to the generic code as well, which reports it.
#define ARITH_TYPED(name, FETCH, GUARD, EXPR, CHECKED)                                                       \
    HANDLER(name) {                                                                                          \
        if (cr->DataType != pc->Type)                                                                        \
            goto GENERIC;                                                                                    \
        FETCH                                                                                                \
        if (GUARD)                                                                                           \
            goto GENERIC;                                                                                    \
        const uint64_t a = cr->Data.U64;                                                                     \
        const uint64_t b = uint64_t(opd);                                                                    \
        const int64_t r = int64_t(EXPR);                                                                     \
        if (CHECKED && !InRange(r, kTypes[pc->Slot]))                                                        \
            goto GENERIC;                                                                                    \
        cr->Data.S64 = r;                                                                                    \
        CR_DONE();                                                                                           \
    }
#define ARITH(op, GUARD, EXPR, CHECKED)                                                                      \
    ARITH_TYPED(H_##op##_MS, FETCH_MS, GUARD, EXPR, CHECKED)                                                 \
    ARITH_TYPED(H_##op##_MU, FETCH_MU, GUARD, EXPR, CHECKED)                                                 \
    ARITH_TYPED(H_##op##_C, FETCH_C, GUARD, EXPR, CHECKED)                                                   \
    HANDLER(H_##op##_L) {                                                                                    \
        const int64_t opd = pc->Value;                                                                       \
        const uint32_t s = ElementarySlot(cr->DataType);                                                     \
        if (s >= uint32_t(IECTYPECOUNT) || kTypes[s].cls != C_NUM || !InRange(opd, kTypes[s]) || (GUARD))    \
            goto GENERIC;                                                                                    \
        const uint64_t a = cr->Data.U64;                                                                     \
        const uint64_t b = uint64_t(opd);                                                                    \
        const int64_t r = int64_t(EXPR);                                                                     \
        if (CHECKED && !InRange(r, kTypes[s]))                                                               \
            goto GENERIC;                                                                                    \
        cr->Data.S64 = r;                                                                                    \
        CR_DONE();                                                                                           \
    }

// A store into the process image also reaches the input or output buffer of a direct byte.
#define MIRROR(a, v)                                                                                         \
    if ((a) < uint32_t(NUME + NUMA)) {                                                                       \
        if ((a) < uint32_t(NUME)) {                                                                          \
            if (D.IDirect[a])                                                                                \
                D.IBuf[a] = (v);                                                                             \
        } else if (D.QDirect[(a)-NUME]) {                                                                    \
            D.QBuf[(a)-NUME] = (v);                                                                          \
        }                                                                                                    \
    }

#if !KORVO_THREADED_CODE
    DISPATCH_TOP:
        if (cyc == stop)
            goto WATCHDOG;
        ++cyc;
        switch (pc->Handler) {
#endif

            HANDLER(H_GENERIC) goto GENERIC;

            LOAD(H_LD_B, FETCH_B)
            LOAD(H_LD_MS, FETCH_MS)
            LOAD(H_LD_MU, FETCH_MU)
            LOAD(H_LD_C, FETCH_C)

            BITWISE(AND, &)
            BITWISE(OR, |)
            BITWISE(XOR, ^)

            ARITH(ADD, false, a + b, true)
            ARITH(SUB, false, a - b, true)
            ARITH(MUL, false, a * b, true)
            ARITH(DIV, opd == 0 || opd == -1, int64_t(a) / int64_t(b), true)
            ARITH(MOD, opd == 0 || opd == -1, int64_t(a) % int64_t(b), false)

            COMPARE(GT, >)
            COMPARE(GE, >=)
            COMPARE(EQ, ==)
            COMPARE(NE, !=)
            COMPARE(LE, <=)
            COMPARE(LT, <)

            HANDLER(H_ST_B) { // a store is checked like an operand: a BOOL from a BOOL CR
                if (cr->DataType != TR_BOOL)
                    goto GENERIC;
            STORE_BIT:
                OPERAND_ADDRESS(1)
                const uint8_t mask = uint8_t(1u << pc->Bit);
                const uint8_t old = mem[addr];
                const uint8_t v =
                    ((uint8_t(cr->Data.U64) & 1) ^ pc->Flip) ? uint8_t(old | mask) : uint8_t(old & ~mask);
                if (forced || (int32_t(addr) >= memFirst && int32_t(addr) <= memLast)) {
                    sync();
                    StoreByte(int32_t(addr), v); // forcing, buffers, notification
                    goto RESUME;
                }
                mem[addr] = v;
                MIRROR(addr, v)
                NEXT();
            }

            HANDLER(H_ST_BC) { // S and R: store when the BOOL CR is TRUE
                if (cr->DataType != TR_BOOL)
                    goto GENERIC;
                if (cr->Data.U64 == 0)
                    NEXT();
                goto STORE_BIT;
            }

            HANDLER(H_ST_M) { // outside the process image, from a CR of its type or a literal in range
                const int16_t t = cr->DataType;
                if (t != pc->Type && (t != TR_SLITERAL || !InRange(cr->Data.S64, kTypes[pc->Slot])))
                    goto GENERIC;
                OPERAND_ADDRESS(pc->Bytes)
                if (addr < uint32_t(NUME + NUMA))
                    goto GENERIC;
                const uint64_t v = cr->Data.U64;
                if (forced || (int32_t(addr) <= memLast && int32_t(addr + pc->Bytes - 1) >= memFirst)) {
                    sync();
                    const uint32_t n = pc->Bytes;
                    for (uint32_t i = 0; i < n; ++i)
                        StoreByte(int32_t(addr + i), uint8_t(v >> (8 * i)));
                    goto RESUME;
                }
                switch (pc->Bytes) {
                case 1:
                    mem[addr] = uint8_t(v);
                    break;
                case 2:
                    for (int i = 0; i < 2; ++i)
                        mem[addr + uint32_t(i)] = uint8_t(v >> (8 * i));
                    break;
                case 4:
                    for (int i = 0; i < 4; ++i)
                        mem[addr + uint32_t(i)] = uint8_t(v >> (8 * i));
                    break;
                default:
                    for (int i = 0; i < 8; ++i)
                        mem[addr + uint32_t(i)] = uint8_t(v >> (8 * i));
                    break;
                }
                NEXT();
            }

            HANDLER(H_JMP) NEXT_AT(code + pc->Ofs);

            HANDLER(H_JMPC) {
                const int16_t t = cr->DataType;
                if (t != TR_BOOL && t != TR_SLITERAL)
                    goto GENERIC;
                if ((cr->Data.U64 != 0) != (pc->Flip != 0))
                    NEXT_AT(code + pc->Ofs);
                NEXT();
            }

            HANDLER(H_OPEN) { // a new CR level whose ")" applies the deferred operation
                const uint16_t n = D.CRNum;
                const size_t next = size_t(n) + 1;
                if (n >= MAX_CR_LEVELS || D.CR.size() <= next || D.CRActions.size() <= next || !D.CR[next])
                    goto GENERIC;
                TCR* c = D.CR[next].get();
                D.CRNum = uint16_t(next);
                c->Size = SIZEOFCR;
                c->DataType = TR_CR_EMPTY;
                D.CRActions[next] = uint16_t(pc->Value);
                cr = c;
                CR_DONE();
            }

            HANDLER(H_CLOSE) { // ")" after a BOOL level that AND, OR or XOR applies to a BOOL CR
                const uint16_t n = D.CRNum;
                if (n < 2 || n >= D.CRActions.size())
                    goto GENERIC;
                const uint16_t action = D.CRActions[n];
                TCR* below = D.CR[n - 1].get();
                if (cr->DataType != TR_BOOL || below->DataType != TR_BOOL)
                    goto GENERIC;
                const uint64_t opd = ((cr->Data.U64 >> pc->Bit) & 1) ^ (action & 1);
                switch (action & 0xFFF0) {
                case OP_AND:
                    below->Data.U64 &= opd;
                    break;
                case OP_OR:
                    below->Data.U64 |= opd;
                    break;
                case OP_XOR:
                    below->Data.U64 ^= opd;
                    break;
                default:
                    goto GENERIC;
                }
                D.CRNum = uint16_t(n - 1);
                cr = below;
                CR_DONE();
            }

            HANDLER(H_PUSHFRAME) { // a FUNCTION's frame above all memory in use
                if (MemBasesNum >= MAX_MEMBASES)
                    goto GENERIC;
                const int32_t below = FFrameTop[MemBasesNum];
                const int64_t base = below, size = pc->Value;
                if (base < 0 || base + size > DMEMSIZE)
                    goto GENERIC;
                ++MemBasesNum;
                MemBases[MemBasesNum] = TMemBase{int32_t(base), int32_t(size)};
                FFrameTop[MemBasesNum] = std::max<int32_t>(below, int32_t(base + size));
                mbn = MemBasesNum;
                fb = uint32_t(base);
                MEM_DONE(0);
            }

            HANDLER(H_PUSHFB) { // an instance's window of the top frame
                if (MemBasesNum >= MAX_MEMBASES)
                    goto GENERIC;
                const int64_t base = int64_t(MemBases[MemBasesNum].Base) + pc->Ofs, size = pc->Value;
                if (base < 0 || base + size > DMEMSIZE)
                    goto GENERIC;
                const int32_t below = FFrameTop[MemBasesNum];
                ++MemBasesNum;
                MemBases[MemBasesNum] = TMemBase{int32_t(base), int32_t(size)};
                FFrameTop[MemBasesNum] = std::max<int32_t>(below, int32_t(base + size));
                mbn = MemBasesNum;
                fb = uint32_t(base);
                MEM_DONE(0);
            }

            HANDLER(H_POPFRAME) {
                if (MemBasesNum == 0)
                    goto GENERIC;
                mbn = --MemBasesNum;
                fb = uint32_t(MemBases[mbn].Base);
                MEM_DONE(0);
            }

            HANDLER(H_CALL) { // a FUNCTION (Flip 0) or FUNCTION_BLOCK (Flip 1) that nobody is told about
                if (kinds & (NOTIFY_CR | NOTIFY_POU))
                    goto GENERIC;
                const bool block = pc->Flip != 0;
                if (pc->Bit & MOD_C) {
                    const int16_t t = cr->DataType;
                    if (t != TR_BOOL && t != TR_SLITERAL)
                        goto GENERIC;
                    if ((cr->Data.U64 != 0) == ((pc->Bit & MOD_N) != 0))
                        NEXT();
                }
                const TProjectDesc* P = D.ProjectDesc;
                const int32_t pou = pc->Ofs;
                if (lvl >= MAX_CALLED_POU_COUNT || !P || size_t(pou) >= P->POUList.size() ||
                    !P->POUList[size_t(pou)] || (block && D.CRNum >= MAX_CR_LEVELS))
                    goto GENERIC;
                if (quickLine != kLibraryLine)
                    refLine = quickLine;
                D.IP[lvl] = uint16_t(pc - code + 1);
                lvl = uint16_t(lvl + 1);
                D.IPNum = lvl;
                D.IP[lvl] = 0;
                RunningPOUNum = lvl;
                EnterLevel(lvl, pou);
                if (block) {
                    PushCR();
                    D.CRActions[D.CRNum] = 0;
                } else {
                    D.TopCR().DataType = TR_CR_EMPTY;
                }
                cr = D.CR[D.CRNum].get();
                const TRunLevel& L = FLevel[lvl];
                code = L.Fast ? L.Fast : kNoCode;
                end = L.Fast ? code + L.Count : kNoCode;
                pc = code;
                if (pc == end)
                    goto BOUNDARY; // no code: it ends at once
                if (L.Library) {
                    quickLine = kLibraryLine;
                    DISPATCH();
                }
                if (L.POU != refPOU || pc->Line != refLine) {
                    refLevel = lvl;
                    refPOU = L.POU;
                    refLine = pc->Line;
                    goto NEW_LINE_SET;
                }
                quickLine = refLine;
                DISPATCH();
            }

#if !KORVO_THREADED_CODE
        default:
            goto GENERIC;
        }
#endif

    // A handler changed the CR or the memory of the instruction at pc: the connectors hear of it
    // with the position on that instruction, then it is done as the generic code finishes it.
    CR_NOTIFY:
        sync();
        DeliverCRChange();
        goto RESUME;
    MEM_NOTIFY:
        sync();
        SendNotifyMemChange(notifyOfs, 0, 8, 0);
    RESUME:
        heavy(); // a connector ran: take the next line boundary the long way
        if (unchanged())
            NEXT();
        ++D.IP[lvl];
        if (const uint16_t cur = D.IPNum;
            cur >= 1 && cur <= MAX_CALLED_POU_COUNT && D.IP[cur] >= FLevel[cur].Count)
            EndOfCode();
        goto AFTER_SLOW;

    // The instruction at pc, counted in cyc, run by the generic code.
    GENERIC:
        ExecutedCmds += cyc - 1 - synced; // the generic code counts this one
        synced = cyc;
        sync();
        ClockCmd();
        goto AFTER_SLOW;

    // After the generic code: where the per-line loop would stop or go on.
    AFTER_SLOW:
        if (FDeliveries != deliveries)
            heavy(); // a connector ran: take the next line boundary the long way
        if (D.Cycle != PROG) {
            code = end = pc = kNoCode; // the position is the generic code's now
            goto PROGRAM_END;
        }
        {
            if (quickLine != kLibraryLine)
                refLine = quickLine;
            const uint16_t l = D.IPNum;
            if (l < refLevel && l <= MAX_CALLED_POU_COUNT) {
                refLevel = l;
                refPOU = FLevel[l].POU;
                refLine = LevelLine();
            }
            reload();
            if (!light)
                heavy();
            if (code == kNoCode)
                DISPATCH(); // the generic code reports what is wrong with this level
            const TRunLevel& L = FLevel[lvl];
            if (L.Library) {
                quickLine = kLibraryLine;
                DISPATCH();
            }
            const int32_t line = pc < end ? pc->Line : LevelLine();
            if (L.POU != refPOU || line != refLine) {
                refLevel = lvl;
                refPOU = L.POU;
                refLine = line;
                goto NEW_LINE_SET;
            }
            quickLine = refLine;
            DISPATCH();
        }

    // pc is a record of another line, or the end of the code.
    BOUNDARY:
        if (pc == end) {
            sync();
            EndOfCode();
            goto AFTER_SLOW;
        }
        // pc begins a new line (of the same level and POU).
        if (lightLines != 0) {
            --lightLines;
            quickLine = pc->Line; // refLine follows quickLine outside library code
            DISPATCH();
        }
        refLine = pc->Line;
    // refLevel, refPOU and refLine describe the new line.
    NEW_LINE_SET:
        if (lightLines != 0) {
            --lightLines;
            quickLine = refLine;
            DISPATCH();
        }
        sync();
        if (FBreakpoints && AtBreakpoint()) {
            FBreakHit = true;
            SetMode(MM_STEP);
        }
        SendNotifyStep(PROG);
        if (FMode != MM_RUN || !unchanged())
            goto LINE_START;
        // The connectors left the run state alone: the new line begins where the locals say.
        countLine();
        deliveries = FDeliveries;
        stop = std::max(WatchdogLimit, cyc);
        light = !(kinds & NOTIFY_STEP) && !(FBreakpoints && !FBreakpoints->Empty());
        lightLines = lightStart = light ? kClockLines - 1 : 0;
        quickLine = refLine;
        DISPATCH();

    PROGRAM_END:
        sync();
        if (FBreakpoints && AtBreakpoint()) {
            FBreakHit = true;
            SetMode(MM_STEP);
        }
        SendNotifyStep(PROG);
        goto LINE_START;

    // The start of a line as the per-line loop begins it: mode test, count, statistics.
    LINE_START:
        if (FMode != MM_RUN || D.Cycle != PROG)
            return true;
        countLine();
        deliveries = FDeliveries;
        cyc = synced = FCycleCmds;
        stop = std::max(WatchdogLimit, cyc);
        reload();
        lightLines = lightStart = light ? kClockLines - 1 : 0;
        refLevel = D.IPNum;
        if (refLevel <= MAX_CALLED_POU_COUNT) {
            refPOU = FLevel[refLevel].POU;
            refLine = LevelLine();
        } else {
            refPOU = nullptr;
            refLine = -1;
        }
        quickLine = code != kNoCode && FLevel[lvl].Library ? kLibraryLine : refLine;
        DISPATCH();

    WATCHDOG:
        sync();
        FCycleCmds = 0; // stepping on after the report may continue the loop under the debugger
        throw ERuntimeError(rtmsg::Watchdog);

#undef DISPATCH
#undef HANDLER
#undef NEXT_AT
#undef NEXT
#undef OPERAND_ADDRESS
#undef FETCH_B
#undef FETCH_MS
#undef FETCH_MU
#undef FETCH_C
#undef FETCH_L
#undef LOAD
#undef TYPED_BINARY
#undef KEEP_TYPE
#undef BOOL_TYPE
#undef BITWISE
#undef COMPARE
#undef ARITH_TYPED
#undef ARITH
#undef MIRROR
    } catch (const ERuntimeError& e) {
        ReportRuntimeError(e);
        SendNotifyStep(PROG);
        return false;
    }
}

} // namespace korvo
