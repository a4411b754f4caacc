// Deep recording for the analyzer's trend view.
#include "monitor/trace_recorder.h"

#include "monitor/value_format.h"

#include <algorithm>
#include <cstring>

namespace korvo {

bool IsTraceNumberType(int32_t t) {
    return t == TR_TIME || t == TypeRef(DT_REAL) || t == TypeRef(DT_LREAL) ||
           (t <= TypeRef(DT_BYTE) && t >= TypeRef(DT_ULINT));
}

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
        return double(int64_t(raw.U64));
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
    default:
        return double(raw.U64);
    }
}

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
        raw.U64 = uint64_t(v);
    }
    return raw;
}

std::string FormatTraceValue(const TTraceChannel& c, double v) {
    if (c.Kind == TTraceKind::Bool)
        return v != 0 ? "1" : "0";
    return GetValString(c.DataType, DTDEC, c.Bit, TraceRaw(c.DataType, v));
}

TTraceRecorder::TTraceRecorder(TSoftAG& softAG) : FSoftAG(softAG) {
    Allocate();
}

uint64_t TTraceRecorder::MemoryFor(int depth, int numbers) {
    const uint64_t perSample =
        sizeof(uint64_t) + sizeof(uint8_t) + 2 * sizeof(uint32_t) + uint64_t(numbers) * sizeof(double);
    return uint64_t(depth) * perSample;
}

void TTraceRecorder::Allocate() {
    const size_t d = size_t(FDepth);
    // Fresh vectors: shrinking the depth gives the memory back.
    FBits = std::vector<uint64_t>(d);
    FFlags = std::vector<uint8_t>(d);
    FCycles = std::vector<uint32_t>(d);
    FTimes = std::vector<uint32_t>(d);
    FValues = std::vector<double>(d * size_t(FNumbers));
    FScratch.assign(size_t(FNumbers), 0.0);
    Rearm();
}

bool TTraceRecorder::SetChannels(std::vector<TTraceChannel> channels) {
    std::vector<int> slot, bools, numbers;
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
    if (FTrigger.Channel >= int(FChannels.size()))
        FTrigger.Mode = TTriggerMode::Off;
    Allocate();
    return true;
}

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

void TTraceRecorder::SetDepth(int depth) {
    FDepth = std::clamp(depth, TRACE_MIN_DEPTH, TRACE_MAX_DEPTH);
    Allocate();
}

void TTraceRecorder::SetSampling(TTraceSampling s) {
    if (s == FSampling)
        return;
    FSampling = s;
    Rearm(); // samples of the two kinds do not belong on one time axis
}

void TTraceRecorder::SetTrigger(const TTriggerSettings& t) {
    FTrigger = t;
    FTrigger.PreTriggerShare = std::clamp(t.PreTriggerShare, 0, 100);
    if (FTrigger.Channel < 0 || FTrigger.Channel >= int(FChannels.size()))
        FTrigger.Mode = TTriggerMode::Off;
    Rearm();
}

void TTraceRecorder::Rearm() {
    ResetStorage();
    if (FTrigger.Mode == TTriggerMode::Off) {
        FState = TTriggerState::FreeRunning;
        return;
    }
    FState = TTriggerState::Armed;
    // The present value is the reference: a change on the very first sample is an edge.
    FTriggerPrev = ReadChannel(FTrigger.Channel);
}

void TTraceRecorder::ResetStorage() {
    FHead = 0;
    FCount = 0;
    FTotal = 0;
    FCycle = 0;
    FStartTick = FSoftAG.TickCount();
    FPendingFlags = 0;
    FTriggerSample = -1;
    FCycleStarted = false;
}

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

bool TTraceRecorder::TriggerFires(double prev, double cur) const {
    const bool isBool = FChannels[size_t(FTrigger.Channel)].Kind == TTraceKind::Bool;
    const double level = isBool ? 0.5 : FTrigger.Level;
    if (FTrigger.Edge == TTriggerEdge::Rising)
        return prev < level && cur >= level;
    return prev > level && cur <= level;
}

void TTraceRecorder::DropOldest() {
    if (FCount == 0)
        return;
    FHead = FHead + 1 == FDepth ? 0 : FHead + 1;
    --FCount;
}

void TTraceRecorder::NotifyStep(TCycle WasCycle) {
    if (!FEnabled || FState == TTriggerState::Done)
        return;
    if (WasCycle == DATAREAD) {
        if (FCycleStarted)
            ++FCycle;
        FCycleStarted = true;
        FPendingFlags |= TRACE_CYCLE_START;
    }
    if (FSampling == TTraceSampling::PerCycle && WasCycle != DATAWRITE)
        return;
    uint64_t bits = 0;
    for (size_t k = 0; k < FBoolChannels.size(); ++k) {
        const TTraceChannel& c = FChannels[size_t(FBoolChannels[k])];
        bits |= uint64_t((FSoftAG.GetMemory(c.Adr) >> c.Bit) & 1) << k;
    }
    for (size_t k = 0; k < FNumberChannels.size(); ++k) {
        const TTraceChannel& c = FChannels[size_t(FNumberChannels[k])];
        FScratch[k] = TraceNumber(c.DataType, FSoftAG.GetMemory64(c.Adr));
    }
    uint8_t flags = FPendingFlags;
    if (WasCycle != PROG)
        flags |= TRACE_PHASE;
    if (FSampling == TTraceSampling::PerCycle)
        flags |= TRACE_CYCLE_START | TRACE_PHASE;
    FPendingFlags = 0;
    FCycleStarted = true;

    if (FState == TTriggerState::Armed) {
        const int slot = FSlot[size_t(FTrigger.Channel)];
        const double cur = FChannels[size_t(FTrigger.Channel)].Kind == TTraceKind::Bool
                               ? double((bits >> slot) & 1)
                               : FScratch[size_t(slot)];
        const bool fires = TriggerFires(FTriggerPrev, cur);
        FTriggerPrev = cur;
        if (fires) {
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
            FTriggerSample = int64_t(FTotal) - 1;
            FState = FPostLeft <= 0 ? TTriggerState::Done : TTriggerState::Triggered;
            return;
        }
        // Start: nothing but the pre-trigger share is kept while waiting.
        if (FTrigger.Mode == TTriggerMode::Start) {
            while (FCount > 0 && FCount >= PreCount())
                DropOldest();
            if (PreCount() == 0) {
                ++FTotal; // numbered all the same
                return;
            }
        }
        Store(bits, flags);
        return;
    }
    Store(bits, flags);
    if (FState == TTriggerState::Triggered && --FPostLeft <= 0)
        FState = TTriggerState::Done;
}

void TTraceRecorder::Store(uint64_t bits, uint8_t flags) {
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
    FTimes[size_t(i)] = TicksSince(FSoftAG.TickCount(), FStartTick);
    for (int k = 0; k < FNumbers; ++k)
        FValues[size_t(k) * size_t(FDepth) + size_t(i)] = FScratch[size_t(k)];
    ++FCount;
    ++FTotal;
}

} // namespace korvo
