// Soft PLC state: creation, memory and buffer access, reset, mode and connector delivery.
#include "softplc/runtime_messages.h"
#include "softplc/soft_plc.h"

#include <algorithm>

namespace korvo {

namespace {
void CheckIndex(int32_t Index) {
    if (Index < 0 || Index >= DMEMSIZE)
        throw ERuntimeError(rtmsg::MemoryOutOfRange);
}
// Accepts 0..NUME-1; it guards both the input and the output direct switches.
void CheckSwitch(int32_t Index) {
    if (Index < 0 || Index >= NUME)
        throw ERuntimeError(rtmsg::MemoryOutOfRange);
}
} // namespace

// Only CR slot 1 is allocated, and slot 0 stays unused, so TopCR is valid from creation on; CRSize
// counts 4 bytes for that one entry.
TSoftAG::TSoftAG(ITickSource& ticks) : Data(std::make_unique<TSoftAGData>()), FTicks(&ticks) {
    Data->CR.resize(2);
    Data->CR[1] = std::make_unique<TCR>();
    Data->CRNum = 1;
    Data->CRSize = 4;
}

TSoftAG::~TSoftAG() = default;

// ---------------------------------------------------------------------------------------------
// Memory

uint8_t TSoftAG::GetMemory(int32_t Index) const {
    CheckIndex(Index);
    return Data->DMemory[size_t(Index)];
}

// Byte i of the result comes from Index + i. Near the end only the bytes that exist are read: at
// DMEMSIZE - 3, three bytes are read and five stay zero.
TUS64 TSoftAG::GetMemory64(int32_t Index) const {
    CheckIndex(Index);
    TUS64 v{};
    for (int32_t i = 0; i < 8 && Index + i < DMEMSIZE; ++i)
        v.Bytes[i] = Data->DMemory[size_t(Index + i)];
    return v;
}

// The outside view of memory: input indices read IBuf, indices NUME..NUME+NUMA-1 read QBuf, and
// all other indices read the data memory.
uint8_t TSoftAG::GetMemory_IQBuf(int32_t Index) const {
    CheckIndex(Index);
    if (Index < NUME)
        return Data->IBuf[size_t(Index)];
    if (Index < NUME + NUMA)
        return Data->QBuf[size_t(Index - NUME)];
    return Data->DMemory[size_t(Index)];
}

TUS64 TSoftAG::GetMemory_IQBuf64(int32_t Index) const {
    CheckIndex(Index);
    TUS64 v{};
    if (Index >= NUME + NUMA)
        return GetMemory64(Index);
    // The four outside arrays read as one run: IBuf, QBuf, IDirect, QDirect.
    for (int32_t i = 0; i < 8; ++i) {
        int32_t p = Index + i;
        const auto& area = p < 16 ? Data->IBuf : p < 32 ? Data->QBuf : p < 48 ? Data->IDirect : Data->QDirect;
        v.Bytes[i] = area[size_t(p % 16)];
    }
    return v;
}

void TSoftAG::SetMemory(int32_t Index, uint8_t AValue) {
    CheckIndex(Index);
    StoreByte(Index, AValue);
}

// A write from the outside world. For a forced input byte, the value the outside wrote is
// remembered in FOutsideIn and the forced bits replace its own. An unchanged value returns without
// a notification. With its direct switch set, the byte reaches the data memory at once; a latched
// input waits for StartCycle.
void TSoftAG::SetMemory_IQBuf(int32_t Index, uint8_t AValue) {
    CheckIndex(Index);
    TSoftAGData& D = *Data;
    if (FForceActive) {
        if (Index < NUME && FForceMask[size_t(Index)])
            FOutsideIn[size_t(Index)] = AValue;
        AValue = ForcedByte(Index, AValue);
    }
    if (Index < NUME) {
        if (D.IBuf[size_t(Index)] == AValue)
            return;
        D.IBuf[size_t(Index)] = AValue;
        if (D.IDirect[size_t(Index)])
            D.DMemory[size_t(Index)] = AValue;
    } else if (Index < NUME + NUMA) {
        size_t q = size_t(Index - NUME);
        if (D.QBuf[q] == AValue)
            return;
        D.QBuf[q] = AValue;
        if (D.QDirect[q])
            D.DMemory[size_t(Index)] = AValue;
    } else {
        if (D.DMemory[size_t(Index)] == AValue)
            return;
        D.DMemory[size_t(Index)] = AValue;
    }
    SendNotifyMemChange(Index, 0, 8, 0);
}

// Only the switch changes; buffer and memory sync on the next write of that byte.
void TSoftAG::SetIDirect(int32_t Index, uint8_t AValue) {
    CheckSwitch(Index);
    Data->IDirect[size_t(Index)] = AValue;
}

void TSoftAG::SetQDirect(int32_t Index, uint8_t AValue) {
    CheckSwitch(Index);
    Data->QDirect[size_t(Index)] = AValue;
}

// ---------------------------------------------------------------------------------------------
// Position

int32_t TSoftAG::GetSourcePOU() const {
    if (RunningPOUNum > MAX_CALLED_POU_COUNT)
        return -1;
    return RunningPOU[RunningPOUNum];
}

// The input phase reports the main POU's start line and the output phase its end line. In the
// program phase it reports the line of the current level's instruction, or -1 when the level is
// out of range or has no code.
int32_t TSoftAG::GetSourceLine() const {
    const TProjectDesc* P = Data->ProjectDesc;
    switch (Data->Cycle) {
    case DATAREAD:
        return P ? P->MainPOUStartLine : -1;
    case DATAWRITE:
        return P ? P->MainPOUEndLine : -1;
    case PROG:
        break;
    }
    if (Data->IPNum < 1 || Data->IPNum > MAX_CALLED_POU_COUNT)
        return -1;
    return LevelLine();
}

// Caches a call level's code. An invalid POU leaves an empty level with Count 0, which LevelLine
// reports as -1. Count and ConstSize are cut to the vectors' real sizes, and a negative
// ConstMemSize counts as 0, so the cached pointers stay within their data.
void TSoftAG::EnterLevel(uint16_t level, int32_t pouIndex) {
    TRunLevel& L = FLevel[level];
    const TProjectDesc* P = Data->ProjectDesc;
    RunningPOU[level] = pouIndex;
    if (!P || pouIndex < 0 || size_t(pouIndex) >= P->POUList.size() || !P->POUList[size_t(pouIndex)]) {
        L = TRunLevel{};
        return;
    }
    const TPOUDesc& pou = *P->POUList[size_t(pouIndex)];
    L.POU = &pou;
    L.Code = pou.Code.data();
    L.Count = std::min<uint32_t>(pou.CmdCount, uint32_t(pou.Code.size()));
    L.Const = pou.ConstMem.data();
    L.ConstSize = uint32_t(std::min<size_t>(size_t(std::max(pou.ConstMemSize, 0)), pou.ConstMem.size()));
    L.IsFB = pou.POUType == PTFUNCTION_BLOCK;
    L.Library = pou.Compiled;
    L.Fast = FDecoded.Get(pouIndex, pou, L.Count, L.Const, L.ConstSize);
}

// ---------------------------------------------------------------------------------------------
// Mode, reset

void TSoftAG::SetMode(TMode AValue) {
    // Setting the mode it already has sends no notification.
    if (AValue == FMode)
        return;
    FMode = AValue;
    if (FKindsInUse & NOTIFY_MODE)
        Deliver(NOTIFY_MODE, &ISoftAGConnector::NotifyModeChange);
}

// The order matters. The mode goes off first, and forces are released before the memory is wiped.
// The decoded code is reloaded before EnterLevel takes its Fast records from it. IBuf is kept, so
// the outside inputs survive a Reset.
void TSoftAG::Reset() {
    SetMode(MM_OFF);
    ReleaseAllForces();
    FBreakMapValid = false;
    FBreakHit = false;
    TSoftAGData& D = *Data;
    D.Cycle = DATAREAD;
    // IP has entries only up to MAX_CALLED_POU_COUNT.
    if (D.IPNum <= MAX_CALLED_POU_COUNT)
        D.IP[D.IPNum] = 0;
    D.DMemory.fill(0);
    // A cold start begins from the declared initial values of the program and its instances.
    if (const TProjectDesc* P = D.ProjectDesc;
        P && P->MainPOU >= 0 && size_t(P->MainPOU) < P->POUList.size()) {
        static const std::vector<uint8_t> none;
        const auto& main = P->POUList[size_t(P->MainPOU)];
        const std::vector<uint8_t>& image = main ? main->InitImage : none;
        // An image longer than the memory is cut at its end; a shorter one leaves the rest zero.
        std::copy_n(image.begin(), std::min(image.size(), D.DMemory.size()), D.DMemory.begin());
    }
    D.QBuf.fill(0);
    D.IDirect.fill(0);
    D.QDirect.fill(0);
    // Resizing to 2 keeps the slot-1 entry allocated; StartCycle marks it empty.
    D.CR.resize(2);
    D.CRNum = 1;
    D.CRSize = 4;
    D.CRActions.clear();
    D.CRActionsSize = 0;
    RunningPOUNum = 1;
    for (auto& level : FLevel) // the code may have been recompiled: drop every cached level
        level = TRunLevel{};
    FDecoded.Load(D.ProjectDesc);
    EnterLevel(1, D.ProjectDesc ? D.ProjectDesc->MainPOU : -1);
    FCycleCmds = 0;
    if (FKindsInUse & NOTIFY_CODE)
        Deliver(NOTIFY_CODE, &ISoftAGConnector::NotifyCodeChange);
    SendNotifyPOUChange();
    MemBasesNum = 0;
    MemBases[0].Base = 0;
    FFrameTop[0] = MemBases[0].Base + MemBases[0].Size;
}

// Unlike Reset, this also zeroes the inputs set from outside.
void TSoftAG::ResetAll() {
    Reset();
    Data->IBuf.fill(0);
}

// ---------------------------------------------------------------------------------------------
// Connectors. Delivery takes the count at its start; a connector removed mid-delivery is nulled
// (never called again) and the list is compacted when the outermost delivery ends.

void TSoftAG::AddConnector(ISoftAGConnector* Conn, uint32_t Kinds) {
    if (!Conn)
        return;
    // Kinds is cut to the known bits and memory notifications start out covering the whole memory.
    // Adding the same connector twice creates two registrations.
    FConnectors.push_back({Conn, Kinds & NOTIFY_ALL_BITS, 0, DMEMSIZE - 1});
    UpdateKindsInUse();
}

// Only the first registration of Conn is removed. During a delivery the entry is nulled with Kinds
// 0 rather than erased, so the delivery loops keep their indexes.
void TSoftAG::RemoveConnector(ISoftAGConnector* Conn) {
    if (!Conn)
        return;
    auto it = std::find_if(FConnectors.begin(), FConnectors.end(),
                           [Conn](const TConnectorEntry& e) { return e.Conn == Conn; });
    if (it == FConnectors.end())
        return;
    if (FDeliveryDepth > 0) {
        it->Conn = nullptr;
        it->Kinds = 0;
        FConnectorsDirty = true;
    } else {
        FConnectors.erase(it);
    }
    UpdateKindsInUse();
}

void TSoftAG::Subscribe(ISoftAGConnector* Conn, uint32_t Kinds, int32_t MemFirst, int32_t MemLast) {
    if (!Conn)
        return;
    for (TConnectorEntry& e : FConnectors)
        if (e.Conn == Conn) {
            e.Kinds = Kinds & NOTIFY_ALL_BITS;
            e.MemFirst = MemFirst;
            e.MemLast = MemLast;
        }
    UpdateKindsInUse();
}

// Only connectors asking for NOTIFY_MEM widen the memory range. With none, first is DMEMSIZE and
// last is -1, and SendNotifyMemChange's range test never passes.
void TSoftAG::UpdateKindsInUse() {
    uint32_t k = 0;
    int32_t first = DMEMSIZE, last = -1;
    for (const TConnectorEntry& e : FConnectors) {
        k |= e.Kinds;
        if (e.Kinds & NOTIFY_MEM) {
            first = std::min(first, e.MemFirst);
            last = std::max(last, e.MemLast);
        }
    }
    FKindsInUse = k;
    FMemInUseFirst = first;
    FMemInUseLast = last;
}

// Entries nulled during a delivery are not counted.
size_t TSoftAG::ConnectorCount() const {
    return size_t(std::count_if(FConnectors.begin(), FConnectors.end(),
                                [](const TConnectorEntry& e) { return e.Conn != nullptr; }));
}

void TSoftAG::EndDelivery() {
    // Entries are compacted only when the outermost nested delivery ends, never while a loop may
    // still be indexing the list.
    if (--FDeliveryDepth == 0 && FConnectorsDirty) {
        FConnectors.erase(std::remove_if(FConnectors.begin(), FConnectors.end(),
                                         [](const TConnectorEntry& e) { return e.Conn == nullptr; }),
                          FConnectors.end());
        FConnectorsDirty = false;
    }
}

// Keeps the delivery depth right when a connector throws.
struct TSoftAG::TDeliveryScope {
    TSoftAG& AG;
    explicit TDeliveryScope(TSoftAG& ag) : AG(ag) {
        ++AG.FDeliveryDepth;
        ++AG.FDeliveries;
    }
    ~TDeliveryScope() { AG.EndDelivery(); }
};

// The list only grows during a delivery (removal nulls), so indexes below the starting count stay
// valid. An entry is read afresh for every connector: a subscription changed by an earlier one
// counts at once.
void TSoftAG::Deliver(uint32_t kind, void (ISoftAGConnector::*fn)()) {
    TDeliveryScope scope(*this);
    // A connector added by a callback is not told in this delivery.
    const size_t n = FConnectors.size();
    for (size_t i = 0; i < n; ++i)
        if (const TConnectorEntry& e = FConnectors[i]; e.Kinds & kind)
            (e.Conn->*fn)();
}

void TSoftAG::DeliverCRChange() {
    TDeliveryScope scope(*this);
    const size_t n = FConnectors.size();
    for (size_t i = 0; i < n; ++i)
        if (const TConnectorEntry& e = FConnectors[i]; e.Kinds & NOTIFY_CR)
            e.Conn->NotifyCRChange();
}

void TSoftAG::DeliverMemChange(int32_t Ofs, int32_t Bit, int32_t Len, int32_t Value) {
    TDeliveryScope scope(*this);
    const size_t n = FConnectors.size();
    for (size_t i = 0; i < n; ++i)
        if (const TConnectorEntry& e = FConnectors[i];
            (e.Kinds & NOTIFY_MEM) && Ofs >= e.MemFirst && Ofs <= e.MemLast)
            e.Conn->NotifyMemChange(Ofs, Bit, Len, Value);
}

// The step counts as a phase step unless it both started and ended in PROG. Going from PROG to
// DATAWRITE reaches NOTIFY_PHASE_STEP connectors; going from PROG to PROG does not.
void TSoftAG::DeliverStep(TCycle was) {
    TDeliveryScope scope(*this);
    const bool phase = was != PROG || Data->Cycle != PROG;
    const size_t n = FConnectors.size();
    for (size_t i = 0; i < n; ++i) {
        const TConnectorEntry& e = FConnectors[i];
        if ((e.Kinds & NOTIFY_STEP) || (phase && (e.Kinds & NOTIFY_PHASE_STEP)))
            e.Conn->NotifyStep(was);
    }
}

} // namespace korvo
