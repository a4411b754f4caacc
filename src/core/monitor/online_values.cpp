#include "monitor/online_values.h"

#include "monitor/value_format.h"

#include <algorithm>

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

TOnlineValues::TPos TOnlineValues::Here(uint16_t level) const {
    const TSoftAG& ag = FSoftAG;
    TPos p{ag.GetSourcePOU(), ag.GetSourceLine()};
    const TProjectDesc* P = ag.Data->ProjectDesc;
    if (!P || p.POU < 0 || size_t(p.POU) >= P->POUList.size() || !P->POUList[size_t(p.POU)])
        return p;
    const std::vector<TAWLCommand>& code = P->POUList[size_t(p.POU)]->Code;
    const uint32_t ip = ag.Data->IP[level];
    if (ip >= code.size())
        return p;
    const TAWLCommand& cmd = code[ip];
    const uint16_t op = cmd.Op();
    const bool shown = (op >= OP_AND && op <= OP_LT) || op == OP_MOD;
    const int32_t t = -cmd.DataType - 1;
    const uint16_t src = cmd.Source();
    const bool framed = src == SRC_MEMORY || src == SRC_REFERENCE;
    if (!shown || (!framed && src != SRC_ABSOLUTE) || t < IECTYPEFIRST || t > IECTYPELAST ||
        (framed && (cmd.MemBase < 0 || uint32_t(cmd.MemBase) > ag.MemBasesNum)))
        return p;
    int64_t adr = src == SRC_ABSOLUTE ? 0 : ag.MemBases[size_t(ag.MemBasesNum - cmd.MemBase)].Base;
    adr += cmd.ByteAdr;
    uint8_t bit = cmd.BitAdr;
    if (src == SRC_REFERENCE) { // the variable bound to the VAR_IN_OUT
        int32_t target = 0;
        if (cmd.ByteAdr < 0 || adr < 0 || adr + REFERENCE_BYTES > DMEMSIZE ||
            !ReferenceTarget(
                uint16_t(ag.Data->DMemory[size_t(adr)] | (ag.Data->DMemory[size_t(adr) + 1] << 8)), target,
                bit))
            return p;
        adr = target;
    }
    const int32_t bytes = std::max(1, IECTYPES[size_t(t)].DataSize / 8);
    if (cmd.ByteAdr < 0 || adr < 0 || adr + bytes > DMEMSIZE)
        return p;
    p.OpAdr = int32_t(adr);
    p.OpType = cmd.DataType;
    p.OpBit = bit;
    return p;
}

void TOnlineValues::Clear() {
    for (auto& v : FValues)
        v.clear();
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
    if (size_t(at.Line) < lines.size() && lines[size_t(at.Line)].Line >= 0) {
        lines[size_t(at.Line)] = TLineValue{};
        --FCount;
    }
}

void TOnlineValues::Record(const TPos& at, const TCR& cr) {
    const int32_t pou = at.POU, line = at.Line;
    if (pou < 0 || line < 0)
        return;
    if (FValues.size() <= size_t(pou))
        FValues.resize(size_t(pou) + 1);
    auto& lines = FValues[size_t(pou)];
    if (lines.size() <= size_t(line))
        lines.resize(size_t(line) + 1);
    TLineValue& v = lines[size_t(line)];
    if (v.Line < 0)
        ++FCount;
    v.Line = line;
    v.DataType = cr.DataType;
    v.Value = cr.Data;
    v.OperandType = 0;
    if (at.OpAdr >= 0) {
        v.OperandType = at.OpType;
        v.OperandBit = at.OpBit;
        v.Operand = FSoftAG.GetMemory64(at.OpAdr);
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
    for (const TLineValue& v : FValues[size_t(pou)])
        if (v.Line >= 0)
            out.push_back(v);
    return out;
}

} // namespace korvo
