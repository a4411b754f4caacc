/*
 * Keeps, for each source line of each POU, the current result and the operand left by the last
 * instruction run on that line, for showing values beside the code. CodeInfo builds for each POU a
 * table from instruction index to a line slot and a decoded operand, with the slots of all POUs in
 * one flat vector. NotifyStep and NotifyPOUChange track a position for each call level: Here finds
 * where the next step stands, and after the step Record stores the value into that slot. FStamp
 * and FCheck are generation counters, so Clear invalidates every slot and table without a pass
 * over them.
 */
#include "monitor/online_values.h"

#include "monitor/value_format.h"

#include <algorithm>
#include <cstring>

namespace korvo {

std::string TOnlineValues::TLineValue::Text() const {
    if (DataType == TR_CR_EMPTY)
        return "(empty)";
    // Elementary type references are negative; -1 is index 0.
    const int32_t t = -DataType - 1;
    if (DataType == TR_SLITERAL)
        return "ANY_BIT/ANY_NUM " + GetValString(TypeRef(DT_DINT), DTDEC, 0, Value);
    // Positive (structured) type references also land here.
    if (t < 0 || t >= IECTYPECOUNT)
        return "???";
    return IECTYPES[size_t(t)].TypeName + " " + GetValString(DataType, DTDEC, 0, Value);
}

std::string TOnlineValues::TLineValue::OperandText() const {
    // OperandType 0 means no operand was recorded.
    if (OperandType == 0)
        return {};
    return GetValString(OperandType, DTDEC, OperandBit, Operand);
}

const TOnlineValues::TCodeInfo* TOnlineValues::CodeInfo(int32_t pou) {
    const TProjectDesc* P = FSoftAG.Data->ProjectDesc;
    // FCode grows to fit the POU index; entries of POUs never asked for stay default.
    if (!P || pou < 0 || size_t(pou) >= P->POUList.size() || !P->POUList[size_t(pou)])
        return nullptr;
    const TPOUDesc& desc = *P->POUList[size_t(pou)];
    if (FCode.size() <= size_t(pou))
        FCode.resize(size_t(pou) + 1);
    TCodeInfo& info = FCode[size_t(pou)];
    // The cache is marked checked for this generation whether it is reused or rebuilt.
    info.Checked = FCheck;
    // The cache is reused only if the same descriptor still holds the same code buffer, size and
    // command count.
    if (info.POU == &desc && info.Code == desc.Code.data() && info.Size == desc.Code.size() &&
        info.CmdCount == desc.CmdCount)
        return &info;
    // New or recompiled code.
    info.POU = &desc;
    info.Code = desc.Code.data();
    info.Size = desc.Code.size();
    info.CmdCount = desc.CmdCount;
    // Only commands below both CmdCount and the code size count.
    const size_t count = std::min<size_t>(desc.CmdCount, desc.Code.size());
    const int32_t lastLine = count ? desc.Code[count - 1].SourceLine : -1;
    int32_t lines = lastLine + 1;
    for (size_t ip = 0; ip < count; ++ip)
        lines = std::max(lines, desc.Code[ip].SourceLine + 1);
    // A fresh range is added at the end only when more lines are needed than before; the old range
    // is left unused. For example, 4 lines at slots 0..3, recompiled to 6 lines, move to
    // FSlots.size() onward.
    if (uint32_t(lines) > info.Lines) { // room for every line, after the others
        info.FirstSlot = uint32_t(FSlots.size());
        info.Lines = uint32_t(lines);
        FSlots.resize(FSlots.size() + size_t(lines));
    }
    // LastSlot is the slot of the last counted instruction's line.
    info.LastSlot = lastLine >= 0 ? int32_t(info.FirstSlot) + lastLine : -1;
    info.Instr.assign(desc.Code.size(), TInstrInfo{});
    for (size_t ip = 0; ip < desc.Code.size(); ++ip) {
        const TAWLCommand& cmd = desc.Code[ip];
        TInstrInfo& in = info.Instr[ip];
        // Instructions past the counted ones map to LastSlot. A negative SourceLine maps to -1,
        // which Record ignores.
        in.Slot = ip >= count           ? info.LastSlot
                  : cmd.SourceLine >= 0 ? int32_t(info.FirstSlot) + cmd.SourceLine
                                        : -1;
        const uint16_t op = cmd.Op();
        const int32_t t = -cmd.DataType - 1;
        const uint16_t src = cmd.Source();
        const bool framed = src == SRC_MEMORY || src == SRC_REFERENCE;
        // Only these ops with an elementary typed memory, reference or absolute operand get an
        // operand. The frame index must be in range and the byte address non-negative.
        if (!((op >= OP_AND && op <= OP_LT) || op == OP_MOD) || (!framed && src != SRC_ABSOLUTE) ||
            t < IECTYPEFIRST || t > IECTYPELAST ||
            (framed && (cmd.MemBase < 0 || cmd.MemBase > MAX_MEMBASES)) || cmd.ByteAdr < 0)
            continue; // loads, jumps, calls, literals: no operand shown
        in.OpType = int16_t(cmd.DataType);
        in.Source = uint8_t(src);
        in.ByteAdr = cmd.ByteAdr;
        in.MemBase = framed ? uint8_t(cmd.MemBase) : 0;
        in.Bit = cmd.BitAdr;
        // The byte count comes from the size in bits, clamped to 1..8. For example, BOOL's 1 bit
        // gives 0, clamped to 1, and a 64-bit type gives 8.
        in.Bytes = uint8_t(std::clamp(IECTYPES[size_t(t)].DataSize / 8, 1, 8));
    }
    return &info;
}

// The position from the table of the running POU's code; the table is checked against the code
// first once per cycle, code change or restart.
[[gnu::always_inline]] inline void TOnlineValues::Here(uint16_t level, TPos& at) {
    const TSoftAG& ag = FSoftAG;
    // A level out of range gives -1, which as size_t fails the bound test below.
    const int32_t pou = ag.RunningPOUNum <= MAX_CALLED_POU_COUNT ? ag.RunningPOU[ag.RunningPOUNum] : -1;
    // The fast path needs a table checked in the current generation.
    if (size_t(pou) >= FCode.size() || FCode[size_t(pou)].Checked != FCheck) [[unlikely]] {
        HereChecked(level, at);
        return;
    }
    const TCodeInfo& info = FCode[size_t(pou)];
    at.POU = pou;
    at.OpAdr = -1;
    // Each call level has its own instruction pointer.
    const uint32_t ip = ag.Data->IP[level];
    // An IP past the table stands on the last line, with no operand.
    if (ip >= info.Instr.size()) [[unlikely]] {
        at.Slot = info.LastSlot;
        return;
    }
    const TInstrInfo& in = info.Instr[ip];
    at.Slot = in.Slot;
    if (in.OpType == 0)
        return;
    int64_t adr = in.ByteAdr;
    uint8_t bit = in.Bit;
    if (in.Source != SRC_ABSOLUTE) {
        // MemBase counts back from the newest frame; a value deeper than the frame stack gives no
        // operand.
        if (in.MemBase > ag.MemBasesNum)
            return;
        adr += ag.MemBases[size_t(ag.MemBasesNum - in.MemBase)].Base;
    }
    // The two bytes at adr, low byte first, hold a reference that ReferenceTarget resolves to an
    // address and bit.
    if (in.Source == SRC_REFERENCE) [[unlikely]] { // the variable bound to the VAR_IN_OUT
        const auto& mem = ag.Data->DMemory;
        int32_t target = 0;
        if (adr < 0 || adr + REFERENCE_BYTES > DMEMSIZE ||
            !ReferenceTarget(uint16_t(mem[size_t(adr)] | (mem[size_t(adr) + 1] << 8)), target, bit))
            return;
        adr = target;
    }
    // The operand is shown only if all of its bytes lie in the data memory.
    if (adr < 0 || adr + in.Bytes > DMEMSIZE)
        return;
    at.OpAdr = int32_t(adr);
    at.OpType = in.OpType;
    at.OpBit = bit;
}

[[gnu::noinline]] void TOnlineValues::HereChecked(uint16_t level, TPos& at) {
    // The table of the source POU is built or revalidated, and then the fast path is tried again.
    const int32_t pou = FSoftAG.GetSourcePOU();
    if (!CodeInfo(pou)) {
        // Slot -1 makes Record ignore this position.
        at = TPos{pou, -1, -1, 0, 0};
        return;
    }
    Here(level, at);
}

void TOnlineValues::Clear() {
    // Bumping FCheck makes every table count as unchecked, so the next Here rechecks it against
    // the code.
    if (++FCheck == 0)
        FCheck = 1;
    // Stamp 0 is kept for empty slots, so FStamp starts again at 1.
    if (++FStamp == 0) { // after 4 billion clears: no slot may look current by chance
        for (TSlot& slot : FSlots)
            slot.Stamp = 0;
        FStamp = 1;
    }
    FCount = 0;
}

void TOnlineValues::Restart() {
    // Positions are dropped, and the level and error count are taken from the PLC. A position is
    // computed only while stopped in the program phase.
    Clear();
    FAt.fill(TPos{});
    const TSoftAG& ag = FSoftAG;
    FLevel = FLive = ag.RunningPOUNum;
    FErrors = ag.RuntimeErrors;
    if (ag.Data->Cycle == PROG && FLevel >= 1 && FLevel <= MAX_CALLED_POU_COUNT)
        Here(FLevel, FAt[FLevel]);
}

void TOnlineValues::NotifyModeChange() {
    // Switching into step mode keeps the shown values; any other new mode clears them.
    if (FSoftAG.FMode != MM_STEP)
        Clear();
}

void TOnlineValues::Forget(const TPos& at) {
    // Only a slot current in this generation is dropped, so FCount falls once.
    if (uint32_t(at.Slot) < FSlots.size() && FSlots[size_t(at.Slot)].Stamp == FStamp) {
        FSlots[size_t(at.Slot)].Stamp = 0;
        --FCount;
    }
}

[[gnu::always_inline]] inline void TOnlineValues::Record(const TPos& at, const TCR& cr) {
    // A negative Slot becomes a huge unsigned value and is ignored.
    if (uint32_t(at.Slot) >= FSlots.size())
        return;
    TSlot& slot = FSlots[size_t(at.Slot)];
    // The first write in a generation counts the slot.
    if (slot.Stamp != FStamp) {
        slot.Stamp = FStamp;
        ++FCount;
    }
    slot.DataType = cr.DataType;
    slot.Value = cr.Data;
    slot.OperandType = 0;
    if (at.OpAdr >= 0) {
        // Here() made sure the operand lies in the memory; the 8 bytes read may run past its end.
        const uint8_t* mem = FSoftAG.Data->DMemory.data();
        slot.OperandType = at.OpType;
        slot.OperandBit = at.OpBit;
        // Near the end of memory, only the remaining bytes are copied and the rest stay zero. For
        // example, OpAdr at DMEMSIZE-3 copies 3 bytes.
        if (at.OpAdr <= DMEMSIZE - 8) [[likely]] {
            std::memcpy(slot.Operand.Bytes, mem + at.OpAdr, 8);
        } else {
            slot.Operand = TUS64{};
            std::memcpy(slot.Operand.Bytes, mem + at.OpAdr, size_t(DMEMSIZE - at.OpAdr));
        }
    }
}

// One step has run from the remembered position. Same level: that line is done. A call: the
// caller's line is done only when it is left after the return. A return: the caller's call line.
void TOnlineValues::NotifyStep(TCycle WasCycle) {
    const TSoftAG& ag = FSoftAG;
    // A step that began in DATAREAD starts a new cycle, so the last cycle's values go.
    if (WasCycle == DATAREAD)
        Clear();
    const uint16_t level = ag.RunningPOUNum;
    const bool inRange = level >= 1 && level <= MAX_CALLED_POU_COUNT;
    // A line whose instruction failed shows nothing: it did not complete.
    if (ag.RuntimeErrors != FErrors) [[unlikely]] {
        FErrors = ag.RuntimeErrors;
        if (WasCycle == PROG && inRange)
            Forget(FAt[level]);
    } else if (WasCycle == PROG && inRange && level <= FLevel) {
        Record(FAt[level], ag.Data->TopCR());
    }
    // FLive is synced too, so the POU changes already handled during this step are not seen again.
    FLevel = level;
    FLive = level;
    // The next position is taken only while the PLC is in the program phase.
    if (ag.Data->Cycle == PROG && inRange)
        Here(level, FAt[level]);
}

// A return records the callee's last line (the step stopped there before it ran): a function
// block's CR level is popped by then but keeps its entry. A call forgets the new level's position,
// so library blocks (never stopped in) record nothing.
void TOnlineValues::NotifyPOUChange() {
    const TSoftAG& ag = FSoftAG;
    const uint16_t level = ag.RunningPOUNum;
    // On a return, the callee's remembered line is recorded, and its position is then dropped.
    if (level < FLive && FLive <= MAX_CALLED_POU_COUNT) {
        const TPos p = FAt[FLive];
        const TProjectDesc* P = ag.Data->ProjectDesc;
        if (p.POU >= 0 && P && size_t(p.POU) < P->POUList.size() && P->POUList[size_t(p.POU)]) {
            const TSoftAGData& D = *ag.Data;
            // The CR entry just above CRNum is the one the function block popped.
            const size_t popped = size_t(D.CRNum) + 1;
            const bool fb = P->POUList[size_t(p.POU)]->POUType == PTFUNCTION_BLOCK;
            Record(TPos{p.POU, p.Slot, -1, 0, 0},
                   fb && popped < D.CR.size() && D.CR[popped] ? *D.CR[popped] : D.TopCR());
        }
        FAt[FLive] = TPos{};
    } else if (level > FLive && level <= MAX_CALLED_POU_COUNT) {
        FAt[level] = TPos{};
    }
    FLive = level;
}

std::vector<TOnlineValues::TLineValue> TOnlineValues::Lines(int32_t pou) const {
    std::vector<TLineValue> out;
    if (pou < 0 || size_t(pou) >= FCode.size())
        return out;
    const TCodeInfo& info = FCode[size_t(pou)];
    // The loop also stops where the POU's range would pass the end of FSlots.
    for (uint32_t line = 0; line < info.Lines && info.FirstSlot + line < FSlots.size(); ++line) {
        const TSlot& slot = FSlots[info.FirstSlot + line];
        // Slots from older generations are skipped.
        if (slot.Stamp != FStamp)
            continue;
        TLineValue v;
        v.Line = int32_t(line);
        v.DataType = slot.DataType;
        v.Value = slot.Value;
        v.OperandType = slot.OperandType;
        // Operand fields are copied only when an operand was recorded.
        if (slot.OperandType != 0) {
            v.OperandBit = slot.OperandBit;
            v.Operand = slot.Operand;
        }
        out.push_back(v);
    }
    return out;
}

} // namespace korvo
