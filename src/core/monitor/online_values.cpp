#include "monitor/online_values.h"

#include "monitor/value_format.h"

#include <algorithm>
#include <cstring>

namespace korvo {

std::string TOnlineValues::TLineValue::Text() const {
    if (DataType == TR_CR_EMPTY)
        return "(empty)";
    const int32_t t = -DataType - 1;
    if (DataType == TR_SLITERAL)
        return "ANY_BIT/ANY_NUM " + GetValString(TypeRef(DT_DINT), DTDEC, 0, Value);
    if (t < 0 || t >= IECTYPECOUNT)
        return "???";
    return IECTYPES[size_t(t)].TypeName + " " + GetValString(DataType, DTDEC, 0, Value);
}

std::string TOnlineValues::TLineValue::OperandText() const {
    if (OperandType == 0)
        return {};
    return GetValString(OperandType, DTDEC, OperandBit, Operand);
}

const TOnlineValues::TCodeInfo* TOnlineValues::CodeInfo(int32_t pou) const {
    const TProjectDesc* P = FSoftAG.Data->ProjectDesc;
    if (!P || pou < 0 || size_t(pou) >= P->POUList.size() || !P->POUList[size_t(pou)])
        return nullptr;
    const TPOUDesc& desc = *P->POUList[size_t(pou)];
    if (FCode.size() <= size_t(pou)) [[unlikely]]
        FCode.resize(size_t(pou) + 1);
    TCodeInfo& info = FCode[size_t(pou)];
    if (info.POU == &desc && info.Code == desc.Code.data() && info.Size == desc.Code.size() &&
        info.CmdCount == desc.CmdCount) [[likely]]
        return &info;
    // New or recompiled code.
    info.POU = &desc;
    info.Code = desc.Code.data();
    info.Size = desc.Code.size();
    info.CmdCount = desc.CmdCount;
    const size_t count = std::min<size_t>(desc.CmdCount, desc.Code.size());
    info.LastLine = count ? desc.Code[count - 1].SourceLine : -1;
    info.Instr.assign(desc.Code.size(), TInstrInfo{});
    for (size_t ip = 0; ip < desc.Code.size(); ++ip) {
        const TAWLCommand& cmd = desc.Code[ip];
        TInstrInfo& in = info.Instr[ip];
        in.Line = ip < count ? cmd.SourceLine : info.LastLine;
        const uint16_t op = cmd.Op();
        const int32_t t = -cmd.DataType - 1;
        if (!((op >= OP_AND && op <= OP_LT) || op == OP_MOD) || cmd.Source() != SRC_MEMORY ||
            t < IECTYPEFIRST || t > IECTYPELAST || cmd.MemBase < 0 || cmd.ByteAdr < 0)
            continue; // loads, jumps, calls, literals: no operand shown
        in.OpType = cmd.DataType;
        in.ByteAdr = cmd.ByteAdr;
        in.MemBase = cmd.MemBase;
        in.Bit = cmd.BitAdr;
        in.Bytes = std::max(1, IECTYPES[size_t(t)].DataSize / 8);
    }
    return &info;
}

TOnlineValues::TPos TOnlineValues::Here(uint16_t level) const {
    const TSoftAG& ag = FSoftAG;
    TPos p{ag.GetSourcePOU(), -1};
    const TCodeInfo* info = CodeInfo(p.POU);
    if (!info) {
        p.Line = ag.GetSourceLine();
        return p;
    }
    const uint32_t ip = ag.Data->IP[level];
    if (ip >= info->Instr.size()) {
        p.Line = info->LastLine;
        return p;
    }
    const TInstrInfo& in = info->Instr[ip];
    p.Line = in.Line;
    if (in.OpType == 0 || uint32_t(in.MemBase) > ag.MemBasesNum)
        return p;
    const int64_t adr = int64_t(ag.MemBases[size_t(ag.MemBasesNum - in.MemBase)].Base) + in.ByteAdr;
    if (adr < 0 || adr + in.Bytes > DMEMSIZE)
        return p;
    p.OpAdr = int32_t(adr);
    p.OpType = in.OpType;
    p.OpBit = in.Bit;
    return p;
}

void TOnlineValues::Clear() {
    if (++FStamp == 0) { // after 4 billion clears: no slot may look current by chance
        for (auto& lines : FValues)
            for (TSlot& slot : lines)
                slot.Stamp = 0;
        FStamp = 1;
    }
    FCount = 0;
}

void TOnlineValues::Restart() {
    Clear();
    FAt.fill(TPos{});
    const TSoftAG& ag = FSoftAG;
    FLevel = FLive = ag.RunningPOUNum;
    FErrors = ag.RuntimeErrors;
    if (ag.Data->Cycle == PROG && FLevel >= 1 && FLevel <= MAX_CALLED_POU_COUNT)
        FAt[FLevel] = Here(FLevel);
}

void TOnlineValues::NotifyModeChange() {
    if (FSoftAG.FMode != MM_STEP)
        Clear();
}

void TOnlineValues::Forget(const TPos& at) {
    if (at.POU < 0 || at.Line < 0 || size_t(at.POU) >= FValues.size())
        return;
    auto& lines = FValues[size_t(at.POU)];
    if (size_t(at.Line) < lines.size() && lines[size_t(at.Line)].Stamp == FStamp) {
        lines[size_t(at.Line)].Stamp = 0;
        --FCount;
    }
}

void TOnlineValues::Record(const TPos& at, const TCR& cr) {
    const int32_t pou = at.POU, line = at.Line;
    if (pou < 0 || line < 0)
        return;
    if (FValues.size() <= size_t(pou)) [[unlikely]]
        FValues.resize(size_t(pou) + 1);
    auto& lines = FValues[size_t(pou)];
    if (lines.size() <= size_t(line)) [[unlikely]]
        lines.resize(size_t(line) + 1);
    TSlot& slot = lines[size_t(line)];
    if (slot.Stamp != FStamp) {
        slot.Stamp = FStamp;
        ++FCount;
    }
    TLineValue& v = slot.Value;
    v.Line = line;
    v.DataType = cr.DataType;
    v.Value = cr.Data;
    v.OperandType = 0;
    if (at.OpAdr >= 0) {
        // Here() made sure the operand lies in the memory; the 8 bytes read may run past its end.
        const uint8_t* mem = FSoftAG.Data->DMemory.data();
        v.OperandType = at.OpType;
        v.OperandBit = at.OpBit;
        v.Operand = TUS64{};
        const int32_t n = std::min<int32_t>(8, DMEMSIZE - at.OpAdr);
        std::memcpy(v.Operand.Bytes, mem + at.OpAdr, size_t(n));
    }
}

// One step has run from the remembered position. Same level: that line is done. A call: the
// caller's line is done only when it is left after the return. A return: the caller's call line.
void TOnlineValues::NotifyStep(TCycle WasCycle) {
    const TSoftAG& ag = FSoftAG;
    if (WasCycle == DATAREAD)
        Clear();
    const uint16_t level = ag.RunningPOUNum;
    // A line whose instruction failed shows nothing: it did not complete.
    const bool failed = ag.RuntimeErrors != FErrors;
    FErrors = ag.RuntimeErrors;
    if (WasCycle == PROG && level >= 1 && level <= MAX_CALLED_POU_COUNT) {
        if (failed)
            Forget(FAt[level]);
        else if (level <= FLevel)
            Record(FAt[level], ag.Data->TopCR());
    }
    FLevel = level;
    FLive = level;
    if (ag.Data->Cycle == PROG && level >= 1 && level <= MAX_CALLED_POU_COUNT)
        FAt[level] = Here(level);
}

// A return records the callee's last line (the step stopped there before it ran): a function
// block's CR level is popped by then but keeps its entry. A call forgets the new level's position,
// so library blocks (never stopped in) record nothing.
void TOnlineValues::NotifyPOUChange() {
    const TSoftAG& ag = FSoftAG;
    const uint16_t level = ag.RunningPOUNum;
    if (level < FLive && FLive <= MAX_CALLED_POU_COUNT) {
        const TPos p = FAt[FLive];
        const TProjectDesc* P = ag.Data->ProjectDesc;
        if (p.POU >= 0 && P && size_t(p.POU) < P->POUList.size() && P->POUList[size_t(p.POU)]) {
            const TSoftAGData& D = *ag.Data;
            const size_t popped = size_t(D.CRNum) + 1;
            const bool fb = P->POUList[size_t(p.POU)]->POUType == PTFUNCTION_BLOCK;
            Record(TPos{p.POU, p.Line},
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
    if (pou < 0 || size_t(pou) >= FValues.size())
        return out;
    for (const TSlot& slot : FValues[size_t(pou)])
        if (slot.Stamp == FStamp)
            out.push_back(slot.Value);
    return out;
}

} // namespace korvo
