// Deep recording for the analyzer's trend view.
#include "monitor/trace_recorder.h"

#include "monitor/value_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvo {

// Range check on the type reference: every reference from TypeRef(DT_ULINT) up to TypeRef(DT_BYTE)
// counts as numeric, so the integer and bit-string types must have contiguous references in that
// order; TIME, REAL and LREAL are accepted one by one.
bool IsTraceNumberType(int32_t t) {
    return t == TR_TIME || t == TypeRef(DT_REAL) || t == TypeRef(DT_LREAL) ||
           (t <= TypeRef(DT_BYTE) && t >= TypeRef(DT_ULINT));
}

// Only the low bytes of the 8 read are used for narrow types, and signed types are cast to their
// own width first so they sign-extend. For example, INT with U16 = 0xFFFF gives -1, while UINT
// gives 65535.
double TraceNumber(int32_t t, TUS64 raw) {
    switch (t) {
    case TypeRef(DT_BYTE):
    case TypeRef(DT_USINT):
        return raw.U8;
    case TypeRef(DT_SINT):
        return int8_t(raw.U8);
    case TypeRef(DT_WORD):
    case TypeRef(DT_UINT):
        return raw.U16;
    case TypeRef(DT_INT):
        return int16_t(raw.U16);
    case TypeRef(DT_DWORD):
    case TypeRef(DT_UDINT):
    case TypeRef(DT_TIME):
        return raw.U32;
    case TypeRef(DT_DINT):
        return int32_t(raw.U32);
    case TypeRef(DT_LINT):
        // LINT values beyond 2^53 in magnitude round to the nearest double.
        return double(int64_t(raw.U64));
    // REAL and LREAL reinterpret the stored bits through memcpy rather than converting the
    // integer.
    case TypeRef(DT_REAL): {
        float f;
        const uint32_t u = raw.U32;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    case TypeRef(DT_LREAL): {
        double d;
        const uint64_t u = raw.U64;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    // Types without a case here, such as LWORD and ULINT, are read as the full unsigned 64 bits.
    default:
        return double(raw.U64);
    }
}

// Inverse of TraceNumber. The union is zeroed first so narrow types leave their upper bytes at 0.
TUS64 TraceRaw(int32_t t, double v) {
    TUS64 raw;
    raw.U64 = 0;
    if (t == TypeRef(DT_REAL)) {
        const float f = float(v);
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        raw.U32 = u;
    } else if (t == TypeRef(DT_LREAL)) {
        std::memcpy(&raw.U64, &v, sizeof v);
    } else if (v < 0) {
        raw.U64 = uint64_t(int64_t(v));
    } else {
        // Non-negative values convert straight to uint64_t, so ULINT values above INT64_MAX keep
        // their bits.
        raw.U64 = uint64_t(v);
    }
    return raw;
}

// Values are formatted by round-tripping to memory form and asking GetValString for decimal text.
std::string FormatTraceValue(const TTraceChannel& c, double v) {
    if (c.Kind == TTraceKind::Bool)
        return v != 0 ? "1" : "0";
    std::string text = GetValString(c.DataType, DTDEC, c.Bit, TraceRaw(c.DataType, v));
    if (text == "???" && (c.DataType == TypeRef(DT_REAL) || c.DataType == TypeRef(DT_LREAL))) {
        char buf[40]; // until the watch window's formatting knows real numbers
        std::snprintf(buf, sizeof buf, "%.*g", c.DataType == TypeRef(DT_REAL) ? 7 : 15, v);
        text = buf;
    }
    return text;
}

// Storage is allocated at the default depth with no numeric channels, and the recorder is armed,
// before any channels are set.
TTraceRecorder::TTraceRecorder(TSoftAG& softAG) : FSoftAG(softAG) {
    Allocate();
}

// Each sample costs 17 bytes (bit word 8, flags 1, cycle 4, time 4) plus 8 per numeric channel.
// For example, depth 500 with 2 numbers gives 500 * 33 = 16500 bytes; vector overhead is not
// counted.
uint64_t TTraceRecorder::MemoryFor(int depth, int numbers) {
    const uint64_t perSample =
        sizeof(uint64_t) + sizeof(uint8_t) + 2 * sizeof(uint32_t) + uint64_t(numbers) * sizeof(double);
    return uint64_t(depth) * perSample;
}

void TTraceRecorder::Allocate() {
    // FValues is column-major: FNumbers columns of FDepth values, the layout NumberColumn hands
    // out.
    const size_t d = size_t(FDepth);
    // Fresh vectors: shrinking the depth gives the memory back.
    FBits = std::vector<uint64_t>(d);
    FFlags = std::vector<uint8_t>(d);
    FCycles = std::vector<uint32_t>(d);
    FTimes = std::vector<uint32_t>(d);
    FValues = std::vector<double>(d * size_t(FNumbers));
    FScratch.assign(size_t(FNumbers), 0.0);
    // Old ring indexes mean nothing in the new vectors, so the recording is cleared.
    Rearm();
}

// Every check runs before any member changes, so a refused list leaves the previous channels and
// recording untouched.
bool TTraceRecorder::SetChannels(std::vector<TTraceChannel> channels) {
    std::vector<int> slot, bools, numbers;
    for (const TTraceChannel& c : channels)
        if (c.Kind == TTraceKind::Number && !IsTraceNumberType(c.DataType))
            return false;
    // Slots number each kind separately. For example, [Bool, Number, Bool] gives FSlot [0, 0, 1],
    // bools [0, 2] and numbers [1].
    for (size_t i = 0; i < channels.size(); ++i) {
        if (channels[i].Kind == TTraceKind::Bool) {
            slot.push_back(int(bools.size()));
            bools.push_back(int(i));
        } else {
            slot.push_back(int(numbers.size()));
            numbers.push_back(int(i));
        }
    }
    if (bools.size() > size_t(TRACE_MAX_BOOLS) || numbers.size() > size_t(TRACE_MAX_NUMBERS))
        return false;
    FChannels = std::move(channels);
    FSlot = std::move(slot);
    FBoolChannels = std::move(bools);
    FNumberChannels = std::move(numbers);
    FNumbers = int(FNumberChannels.size());
    FBoolSlots.clear();
    FNumberSlots.clear();
    for (int i : FBoolChannels) {
        const TTraceChannel& c = FChannels[size_t(i)];
        // The address is clamped into data memory and the bit is masked to 0..7, so TakeSample can
        // index memory directly without checks.
        FBoolSlots.push_back({std::clamp(c.Adr, 0, DMEMSIZE - 1), uint8_t(c.Bit & 7)});
    }
    for (int i : FNumberChannels) {
        const TTraceChannel& c = FChannels[size_t(i)];
        TNumberKind kind = TNumberKind::U32;
        switch (c.DataType) {
        case TypeRef(DT_SINT):
            kind = TNumberKind::I8;
            break;
        case TypeRef(DT_BYTE):
        case TypeRef(DT_USINT):
            kind = TNumberKind::U8;
            break;
        case TypeRef(DT_INT):
            kind = TNumberKind::I16;
            break;
        case TypeRef(DT_WORD):
        case TypeRef(DT_UINT):
            kind = TNumberKind::U16;
            break;
        case TypeRef(DT_DINT):
            kind = TNumberKind::I32;
            break;
        case TypeRef(DT_LINT):
            kind = TNumberKind::I64;
            break;
        case TypeRef(DT_LWORD):
        case TypeRef(DT_ULINT):
            kind = TNumberKind::U64;
            break;
        case TypeRef(DT_REAL):
            kind = TNumberKind::F32;
            break;
        case TypeRef(DT_LREAL):
            kind = TNumberKind::F64;
            break;
        default: // DWORD, UDINT, TIME
            break;
        }
        // Byte widths in TNumberKind order I8..F64. Clamping to DMEMSIZE - n keeps the whole value
        // inside memory for the unchecked Load.
        static constexpr int bytes[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
        const int n = bytes[int(kind)];
        FNumberSlots.push_back({std::clamp(c.Adr, 0, DMEMSIZE - n), kind});
    }
    // A trigger pointing past the new list is switched off.
    if (FTrigger.Channel >= int(FChannels.size()))
        FTrigger.Mode = TTriggerMode::Off;
    // Reallocates for the new number of numeric columns, which also clears and rearms.
    Allocate();
    return true;
}

// Changes only how the trend is drawn; the recording is kept. Reversed bounds are swapped.
void TTraceRecorder::SetScale(int channel, bool autoScale, double min, double max) {
    if (channel < 0 || channel >= int(FChannels.size()))
        return;
    TTraceChannel& c = FChannels[size_t(channel)];
    c.AutoScale = autoScale;
    if (max < min)
        std::swap(min, max);
    c.ScaleMin = min;
    c.ScaleMax = max;
}

// The buffer is reallocated and cleared even when the depth is unchanged.
void TTraceRecorder::SetDepth(int depth) {
    FDepth = std::clamp(depth, TRACE_MIN_DEPTH, TRACE_MAX_DEPTH);
    Allocate();
}

void TTraceRecorder::SetSampling(TTraceSampling s) {
    // Returns early when the mode is unchanged, so setting the same mode does not clear.
    if (s == FSampling)
        return;
    FSampling = s;
    UpdateFastPath();
    Rearm(); // samples of the two kinds do not belong on one time axis
}

// The share is clamped to 0..100 percent, and a channel index outside the list turns the trigger
// off.
void TTraceRecorder::SetTrigger(const TTriggerSettings& t) {
    FTrigger = t;
    FTrigger.PreTriggerShare = std::clamp(t.PreTriggerShare, 0, 100);
    if (FTrigger.Channel < 0 || FTrigger.Channel >= int(FChannels.size()))
        FTrigger.Mode = TTriggerMode::Off;
    Rearm();
}

// The state is set before UpdateFastPath because FSkipProgSteps and the subscription both depend
// on it.
void TTraceRecorder::Rearm() {
    ResetStorage();
    if (FTrigger.Mode == TTriggerMode::Off) {
        FState = TTriggerState::FreeRunning;
        UpdateFastPath();
        return;
    }
    FState = TTriggerState::Armed;
    UpdateFastPath();
    // The present value is the reference: a change on the very first sample is an edge.
    FTriggerPrev = ReadChannel(FTrigger.Channel);
}

void TTraceRecorder::ResetStorage() {
    FHead = 0;
    FCount = 0;
    FTotal = 0;
    FCycle = 0;
    // Sample times are measured from this tick, which makes TimeMs start near 0 after every clear.
    FStartTick = FSoftAG.TickCount();
    FNow = 0;
    FPendingFlags = 0;
    FTriggerSample = -1;
    FCycleStarted = false;
}

// Index does no range check, so n must satisfy Holds.
TTraceSample TTraceRecorder::Sample(int64_t n) const {
    const size_t i = size_t(Index(n));
    return TTraceSample{FBits[i], FCycles[i], FTimes[i], FFlags[i]};
}

double TTraceRecorder::ReadChannel(int channel) const {
    if (channel < 0 || channel >= int(FChannels.size()))
        return 0;
    const TTraceChannel& c = FChannels[size_t(channel)];
    if (c.Kind == TTraceKind::Bool)
        return (FSoftAG.GetMemory(c.Adr) >> c.Bit) & 1;
    return TraceNumber(c.DataType, FSoftAG.GetMemory64(c.Adr));
}

// A BOOL channel uses level 0.5, so Rising means 0 to 1. With level 10, Rising fires for 9.5 to 10
// but not for 10 to 12, because the previous value must lie strictly below the level.
bool TTraceRecorder::TriggerFires(double prev, double cur) const {
    const bool isBool = FChannels[size_t(FTrigger.Channel)].Kind == TTraceKind::Bool;
    const double level = isBool ? 0.5 : FTrigger.Level;
    if (FTrigger.Edge == TTriggerEdge::Rising)
        return prev < level && cur >= level;
    return prev > level && cur <= level;
}

// Advances the head with wrap-around; it does nothing on an empty ring.
void TTraceRecorder::DropOldest() {
    if (FCount == 0)
        return;
    FHead = FHead + 1 == FDepth ? 0 : FHead + 1;
    --FCount;
}

namespace {
// memcpy lets values be read from any byte address without alignment requirements.
template <typename T>
T LoadAs(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

// Runs once per numeric channel on every sample, so the kind was resolved in SetChannels. 64-bit
// integers may round when converted to double.
[[gnu::always_inline]] inline double TTraceRecorder::Load(const uint8_t* mem, const TNumberSlot& n) {
    const uint8_t* p = mem + n.Adr;
    switch (n.Kind) {
    case TNumberKind::I8:
        return LoadAs<int8_t>(p);
    case TNumberKind::U8:
        return *p;
    case TNumberKind::I16:
        return LoadAs<int16_t>(p);
    case TNumberKind::U16:
        return LoadAs<uint16_t>(p);
    case TNumberKind::I32:
        return LoadAs<int32_t>(p);
    case TNumberKind::U32:
        return LoadAs<uint32_t>(p);
    case TNumberKind::I64:
        return double(LoadAs<int64_t>(p));
    case TNumberKind::U64:
        return double(LoadAs<uint64_t>(p));
    case TNumberKind::F32:
        return LoadAs<float>(p);
    case TNumberKind::F64:
        return LoadAs<double>(p);
    }
    return 0;
}

// NotifyStep reads FSkipProgSteps to drop program steps at once. They are skipped when recording
// is off, when a triggered recording is complete, or when only phase steps are sampled per cycle.
void TTraceRecorder::UpdateFastPath() {
    FSkipProgSteps = !FEnabled || FState == TTriggerState::Done || FSampling == TTraceSampling::PerCycle;
    // Tell the soft PLC what is needed now (nothing it does not deliver costs anything).
    if (FSubscriber)
        FSoftAG.Subscribe(FSubscriber, Notifications() | FExtraKinds);
}

uint32_t TTraceRecorder::Notifications() const {
    // Zero stops all deliveries while nothing would be recorded.
    if (!FEnabled || FState == TTriggerState::Done)
        return 0;
    return NOTIFY_POU |
           (FSampling == TTraceSampling::PerCycle ? uint32_t(NOTIFY_PHASE_STEP) : uint32_t(NOTIFY_STEP));
}

void TTraceRecorder::SetSubscriber(ISoftAGConnector* connector, uint32_t extraKinds) {
    FSubscriber = connector;
    FExtraKinds = extraKinds;
    UpdateFastPath();
}

// The write slot is computed before the oldest sample is dropped. When the ring is full, it lands
// on the old head. For example, with depth 4, head 2 and count 4: i = 6 - 4 = 2, the head moves to
// 3, and the count returns to 4.
[[gnu::always_inline]] inline void TTraceRecorder::Store(uint64_t bits, uint8_t flags) {
    int i = FHead + FCount;
    if (i >= FDepth)
        i -= FDepth;
    if (FCount == FDepth) { // full: the oldest sample leaves
        FHead = FHead + 1 == FDepth ? 0 : FHead + 1;
        --FCount;
    }
    FBits[size_t(i)] = bits;
    FFlags[size_t(i)] = flags;
    FCycles[size_t(i)] = FCycle;
    FTimes[size_t(i)] = FNow;
    for (int k = 0; k < FNumbers; ++k)
        FValues[size_t(k) * size_t(FDepth) + size_t(i)] = FScratch[size_t(k)];
    ++FCount;
    // FTotal never wraps back with the ring, so absolute sample numbers keep rising until the next
    // clear.
    ++FTotal;
}

void TTraceRecorder::TakeSample(TCycle WasCycle) {
    if (!FEnabled || FState == TTriggerState::Done)
        return;
    // The input phase opens a cycle. The counter advances only once a cycle has begun, so the
    // first cycle is 0. Because any sample sets FCycleStarted, a recording that starts mid-cycle
    // counts that partial cycle as 0.
    if (WasCycle == DATAREAD) {
        if (FCycleStarted)
            ++FCycle;
        FCycleStarted = true;
        FPendingFlags |= TRACE_CYCLE_START;
        // The clock is read once per cycle: the steps of a cycle share its start time.
        FNow = TicksSince(FSoftAG.TickCount(), FStartTick);
    }
    // Per cycle, only the output-phase step is recorded, and it takes the clock at that moment.
    if (FSampling == TTraceSampling::PerCycle) {
        if (WasCycle != DATAWRITE)
            return;
        FNow = TicksSince(FSoftAG.TickCount(), FStartTick);
    }
    // Straight from the data memory: the addresses were checked when the channels were set.
    const uint8_t* mem = FSoftAG.Data->DMemory.data();
    uint64_t bits = 0;
    const size_t nb = FBoolSlots.size();
    for (size_t k = 0; k < nb; ++k)
        bits |= uint64_t((mem[FBoolSlots[k].Adr] >> FBoolSlots[k].Bit) & 1) << k;
    for (size_t k = 0; k < FNumberSlots.size(); ++k)
        FScratch[k] = Load(mem, FNumberSlots[k]);
    // Marks gathered since the last sample (cycle start, POU change) go onto this sample and are
    // then consumed.
    uint8_t flags = FPendingFlags;
    if (WasCycle != PROG)
        flags |= TRACE_PHASE;
    if (FSampling == TTraceSampling::PerCycle)
        flags |= TRACE_CYCLE_START | TRACE_PHASE;
    FPendingFlags = 0;
    FCycleStarted = true;

    // The trigger value comes from the sample just read, through its BOOL bit or numeric slot.
    if (FState == TTriggerState::Armed) {
        const int slot = FSlot[size_t(FTrigger.Channel)];
        const double cur = FChannels[size_t(FTrigger.Channel)].Kind == TTraceKind::Bool
                               ? double((bits >> slot) & 1)
                               : FScratch[size_t(slot)];
        const bool fires = TriggerFires(FTriggerPrev, cur);
        FTriggerPrev = cur;
        if (fires) {
            // Start: the trigger sample is stored and the rest of the ring is filled. With depth
            // 500 and 10 percent, waiting leaves at most 50 samples, the trigger makes 51, and
            // FPostLeft = 449 more samples fill it.
            if (FTrigger.Mode == TTriggerMode::Start) {
                Store(bits, flags);
                FPostLeft = FDepth - FCount; // fill the buffer
            } else {
                // Stop: the trigger and the samples after it take the share after the trigger
                // point; the history before it stays as far as it fits.
                FPostLeft = FDepth - PreCount() - 1;
                while (FCount > PreCount())
                    DropOldest();
                Store(bits, flags);
            }
            // The stored sample has the number FTotal - 1.
            FTriggerSample = int64_t(FTotal) - 1;
            // A post share of zero or less, such as 100 percent in Stop mode, completes at once.
            FState = FPostLeft <= 0 ? TTriggerState::Done : TTriggerState::Triggered;
            UpdateFastPath();
            return;
        }
        // Start: nothing but the pre-trigger share is kept while waiting.
        if (FTrigger.Mode == TTriggerMode::Start) {
            // While waiting in Start mode, the ring is cut below PreCount so that the sample
            // stored next keeps it at PreCount at most.
            while (FCount > 0 && FCount >= PreCount())
                DropOldest();
            // With a zero share nothing is kept, but FTotal still advances so sample numbers match
            // elapsed steps.
            if (PreCount() == 0) {
                ++FTotal; // numbered all the same
                return;
            }
        }
        Store(bits, flags);
        return;
    }
    Store(bits, flags);
    // After the trigger, each stored sample counts down the post share; at zero the recording
    // stops and unsubscribes.
    if (FState == TTriggerState::Triggered && --FPostLeft <= 0) {
        FState = TTriggerState::Done;
        UpdateFastPath();
    }
}

} // namespace korvo
