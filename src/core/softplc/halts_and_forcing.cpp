// Breakpoint halts and forcing: the parts of the soft PLC that only cost when they are used.
#include "softplc/breakpoints.h"
#include "softplc/force_target.h"
#include "softplc/soft_plc.h"

#include <algorithm>

namespace korvo {

// ---------------------------------------------------------------------------------------------
// Breakpoints

void TSoftAG::SetBreakpoints(const TBreakpoints* bp) {
    // Changing the breakpoint set only marks the line map stale; it is rebuilt lazily on the next
    // AtBreakpoint.
    FBreakpoints = bp;
    FBreakMapValid = false;
}

void TSoftAG::RebuildBreakMap() {
    FBreakMap.clear();
    FBreakMapValid = true;
    // The revision is recorded even when there is no project, so the map is not rebuilt again
    // until the revision changes.
    FBreakRevision = FBreakpoints->Revision();
    const TProjectDesc* P = Data->ProjectDesc;
    if (!P)
        return;
    FBreakMap.resize(P->POUList.size());
    for (size_t i = 0; i < P->POUList.size(); ++i) {
        const TPOUDesc* pou = P->POUList[i].get();
        // POUs that are missing or Compiled keep an empty map and never halt.
        if (!pou || pou->Compiled)
            continue;
        const std::vector<int32_t> lines = FBreakpoints->Lines(pou->FileName);
        if (lines.empty())
            continue;
        // The bitmap is sized by the last line Lines returns, so that list must end with its
        // largest line.
        FBreakMap[i].assign(size_t(lines.back()) + 1, 0);
        for (int32_t l : lines)
            FBreakMap[i][size_t(l)] = 1;
    }
}

// Whether the position is the first instruction of a breakpoint line of a user POU.
bool TSoftAG::AtBreakpoint() {
    // The cheap exits come first: no breakpoints, or a cycle other than PROG.
    if (FBreakpoints->Empty() || Data->Cycle != PROG)
        return false;
    if (!FBreakMapValid || FBreakRevision != FBreakpoints->Revision())
        RebuildBreakMap();
    const uint16_t lvl = Data->IPNum;
    // IPNum selects the current call level; levels outside 1..MAX_CALLED_POU_COUNT never halt.
    if (lvl < 1 || lvl > MAX_CALLED_POU_COUNT)
        return false;
    const TRunLevel& L = FLevel[lvl];
    // Library POUs and levels whose Count is zero never halt.
    if (!L.POU || L.Library || L.Count == 0)
        return false;
    const int32_t pou = RunningPOU[lvl];
    if (pou < 0 || size_t(pou) >= FBreakMap.size())
        return false;
    const std::vector<uint8_t>& map = FBreakMap[size_t(pou)];
    const int32_t line = LevelLine();
    return line >= 0 && size_t(line) < map.size() && map[size_t(line)];
}

// ---------------------------------------------------------------------------------------------
// Forcing

namespace {

bool SameTarget(const TSoftAG::TForce& f, int32_t Adr, uint8_t Bit, int32_t DataType) {
    // BOOL forces on the same byte are told apart by bit. Other types ignore Bit, so forces of
    // different types at the same address remain separate entries.
    return f.Adr == Adr && f.DataType == DataType && (DataType != TR_BOOL || f.Bit == Bit);
}

} // namespace

void TSoftAG::RebuildForces() {
    // An empty list frees both buffers and clears FForceActive; callers test that flag before
    // indexing the masks. On overlapping bytes, later entries overwrite earlier ones.
    FForceActive = !FForceList.empty();
    if (!FForceActive) {
        FForceMask.clear();
        FForceValue.clear();
        return;
    }
    FForceMask.assign(size_t(DMEMSIZE), 0);
    FForceValue.assign(size_t(DMEMSIZE), 0);
    for (const TForce& f : FForceList) {
        if (f.DataType == TR_BOOL) {
            // For example, bit 3 with value 1 sets mask 0x08 and sets bit 3 in the value byte.
            const uint8_t m = uint8_t(1u << (f.Bit & 7));
            FForceMask[size_t(f.Adr)] |= m;
            FForceValue[size_t(f.Adr)] =
                uint8_t(f.Value & 1 ? FForceValue[size_t(f.Adr)] | m : FForceValue[size_t(f.Adr)] & ~m);
            continue;
        }
        const int n = ForceValueBytes(f.DataType);
        // The bytes are laid out least significant first. For example, an INT 0x1234 at byte 10
        // puts 0x34 in byte 10 and 0x12 in byte 11.
        for (int i = 0; i < n; ++i) {
            FForceMask[size_t(f.Adr + i)] = 0xFF;
            FForceValue[size_t(f.Adr + i)] = uint8_t(uint64_t(f.Value) >> (8 * i));
        }
    }
}

std::string TSoftAG::Force(int32_t Adr, uint8_t Bit, int32_t DataType, int64_t Value) {
    const int n = ForceValueBytes(DataType);
    const int32_t t = -DataType - 1;
    const std::string typeName = t >= 0 && t < IECTYPECOUNT ? IECTYPES[size_t(t)].TypeName : "this";
    if (n == 0)
        return "A variable of type " + typeName + " cannot be forced";
    if (Adr < 0 || Adr + n > DMEMSIZE || Bit > 7)
        return "Address outside the data memory";
    if (!ForceValueInRange(DataType, Value))
        return "Value out of range of type " + typeName;
    // Before installing the force, the outside value of each input byte not yet forced is saved so
    // a release can restore it. Bytes already forced keep their earlier saved value.
    for (int32_t i = Adr; i < Adr + n && i < NUME; ++i)
        if (!FForceActive || !FForceMask[size_t(i)])
            FOutsideIn[size_t(i)] = Data->IBuf[size_t(i)];
    auto it = std::find_if(FForceList.begin(), FForceList.end(),
                           [&](const TForce& f) { return SameTarget(f, Adr, Bit, DataType); });
    // Bit is stored only for BOOL, matching SameTarget.
    const TForce entry{Adr, DataType == TR_BOOL ? Bit : uint8_t(0), DataType, Value};
    if (it != FForceList.end())
        *it = entry;
    else
        FForceList.push_back(entry);
    RebuildForces();
    TSoftAGData& D = *Data;
    // The forced bytes are applied at once to memory and to the image the address falls in: inputs
    // below NUME, outputs in the next NUMA bytes.
    for (int32_t i = Adr; i < Adr + n; ++i) {
        D.DMemory[size_t(i)] = ForcedByte(i, D.DMemory[size_t(i)]);
        if (i < NUME)
            D.IBuf[size_t(i)] = ForcedByte(i, D.IBuf[size_t(i)]);
        else if (i < NUME + NUMA)
            D.QBuf[size_t(i - NUME)] = ForcedByte(i, D.QBuf[size_t(i - NUME)]);
    }
    for (int32_t i = Adr; i < Adr + n; ++i)
        SendNotifyMemChange(i, 0, 8, 0);
    return {};
}

bool TSoftAG::ReleaseForce(int32_t Adr, uint8_t Bit, int32_t DataType) {
    auto it = std::find_if(FForceList.begin(), FForceList.end(),
                           [&](const TForce& f) { return SameTarget(f, Adr, Bit, DataType); });
    if (it == FForceList.end())
        return false;
    FForceList.erase(it);
    // The old mask is copied before the rebuild so RestoreOutsideInputs can find the bits that
    // were freed.
    const std::vector<uint8_t> oldMask = FForceMask;
    RebuildForces();
    RestoreOutsideInputs(oldMask);
    SendNotifyMemChange(Adr, 0, 8, 0);
    return true;
}

void TSoftAG::ReleaseAllForces() {
    if (FForceList.empty())
        return;
    FForceList.clear();
    const std::vector<uint8_t> oldMask = FForceMask;
    RebuildForces();
    RestoreOutsideInputs(oldMask);
    // A single notification at address 0 covers the release of every force.
    SendNotifyMemChange(0, 0, 8, 0);
}

// Input bits no longer forced take the outside's value again (also the image when direct).
void TSoftAG::RestoreOutsideInputs(const std::vector<uint8_t>& oldMask) {
    // The old mask is empty when nothing was forced, so there is nothing to restore.
    if (oldMask.size() < size_t(NUME))
        return;
    TSoftAGData& D = *Data;
    for (int32_t i = 0; i < NUME; ++i) {
        const uint8_t newMask = FForceActive ? FForceMask[size_t(i)] : 0;
        const uint8_t freed = uint8_t(oldMask[size_t(i)] & ~newMask);
        if (!freed)
            continue;
        // Only freed bits take the saved outside value. For example, freed 0x08 with outside 0xFF
        // sets bit 3 and leaves the other bits as they are.
        D.IBuf[size_t(i)] = uint8_t((D.IBuf[size_t(i)] & ~freed) | (FOutsideIn[size_t(i)] & freed));
        if (D.IDirect[size_t(i)])
            D.DMemory[size_t(i)] = D.IBuf[size_t(i)];
    }
}

// The returned pointer points into FForceList and becomes invalid once the list changes.
const TSoftAG::TForce* TSoftAG::FindForce(int32_t Adr, uint8_t Bit, int32_t DataType) const {
    for (const TForce& f : FForceList)
        if (SameTarget(f, Adr, Bit, DataType))
            return &f;
    return nullptr;
}

bool TSoftAG::IsForcedRange(int32_t Adr, int32_t bytes) const {
    if (!FForceActive)
        return false;
    // A negative Adr is clipped to 0, and the scan stops at DMEMSIZE.
    for (int32_t i = std::max(Adr, 0); i < Adr + bytes && i < DMEMSIZE; ++i)
        if (FForceMask[size_t(i)])
            return true;
    return false;
}

} // namespace korvo
