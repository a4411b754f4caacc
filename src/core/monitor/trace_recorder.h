// Deep recording for the analyzer's trend view: BOOL signals and numeric values (integers, TIME,
// REAL, direct words) sampled per step or once per cycle into a preallocated ring of a chosen
// depth, with cycle number and clock time per sample, and a trigger that starts or stops the
// recording on an edge or a level crossing with a pre-trigger share.
#pragma once

#include "model/plc_types.h"
#include "softplc/soft_plc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

constexpr int TRACE_DEFAULT_DEPTH = 500;
constexpr int TRACE_MIN_DEPTH = 10;
constexpr int TRACE_MAX_DEPTH = 2'000'000;
constexpr int TRACE_MAX_BOOLS = 64;   // bits of one sample word
constexpr int TRACE_MAX_NUMBERS = 16; // numeric channels

enum class TTraceKind : uint8_t { Bool, Number };

// One recorded channel: a variable or direct address of the running program.
struct TTraceChannel {
    std::string Name; // as shown: dotted instance path or %IW2
    int32_t Adr = 0;  // absolute byte in the data memory
    uint8_t Bit = 0;
    int32_t DataType = TR_BOOL;
    TTraceKind Kind = TTraceKind::Bool;
    // Numeric rows: scale of the trend, automatic (what is shown) or fixed.
    bool AutoScale = true;
    double ScaleMin = 0, ScaleMax = 100;
};

// A type can be recorded as a numeric trend (integers, bit strings wider than BOOL, TIME, REAL).
bool IsTraceNumberType(int32_t dataType);
// The value of a numeric type read from 8 bytes of memory (sign-extended, REAL as float).
double TraceNumber(int32_t dataType, TUS64 raw);
// Back to memory form, for formatting a recorded value like the watch window does.
TUS64 TraceRaw(int32_t dataType, double value);
// "1"/"0" for BOOL, otherwise the watch window's decimal text of the value.
std::string FormatTraceValue(const TTraceChannel& channel, double value);

enum class TTraceSampling : uint8_t { PerStep, PerCycle };

enum class TTriggerMode : uint8_t { Off, Start, Stop };
enum class TTriggerEdge : uint8_t { Rising, Falling };
enum class TTriggerState : uint8_t { FreeRunning, Armed, Triggered, Done };

struct TTriggerSettings {
    TTriggerMode Mode = TTriggerMode::Off;
    int Channel = 0; // index into the channel list
    TTriggerEdge Edge = TTriggerEdge::Rising;
    double Level = 0;         // numeric channels: the level crossed
    int PreTriggerShare = 10; // percent of the depth kept before the trigger point
};

struct TTraceSample {
    uint64_t Bits = 0; // BOOL channel k in bit k
    uint32_t Cycle = 0;
    uint32_t TimeMs = 0; // clock time since the recording was cleared
    uint8_t Flags = 0;
};
constexpr uint8_t TRACE_CYCLE_START = 1; // taken by the input phase of a cycle
constexpr uint8_t TRACE_PHASE = 2;       // taken by the input or output phase
constexpr uint8_t TRACE_POU_CHANGE = 4;  // the running POU changed before the sample

class TTraceRecorder final : public ISoftAGConnector {
public:
    explicit TTraceRecorder(TSoftAG& softAG);

    // Connector operations: NotifyStep samples; NotifyPOUChange marks the next sample.
    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override { FPendingFlags |= TRACE_POU_CHANGE; }
    void NotifyStep(TCycle WasCycle) override {
        // Program steps, the most frequent, leave at once when they are not sampled.
        if (WasCycle == PROG && FSkipProgSteps)
            return;
        TakeSample(WasCycle);
    }
    void NotifyCycle() override {}
    void NotifyCodeChange() override {}

    // Channels: BOOL channels beyond TRACE_MAX_BOOLS and numeric ones beyond TRACE_MAX_NUMBERS are
    // refused. Changing them clears the recording.
    bool SetChannels(std::vector<TTraceChannel> channels);
    const std::vector<TTraceChannel>& Channels() const { return FChannels; }
    void SetScale(int channel, bool autoScale, double min, double max);
    // Position of a channel among the BOOL bits or the numeric columns.
    int Slot(int channel) const { return FSlot[size_t(channel)]; }

    // Depth in samples (clamped to TRACE_MIN_DEPTH..TRACE_MAX_DEPTH); allocates and clears.
    void SetDepth(int depth);
    int Depth() const { return FDepth; }
    // Bytes held for a depth with this many numeric channels.
    static uint64_t MemoryFor(int depth, int numbers);
    uint64_t MemoryBytes() const { return MemoryFor(FDepth, FNumbers); }

    void SetSampling(TTraceSampling s);
    TTraceSampling Sampling() const { return FSampling; }

    // Trigger: Off records freely; Start and Stop arm (and clear) the recording.
    void SetTrigger(const TTriggerSettings& t);
    const TTriggerSettings& Trigger() const { return FTrigger; }
    TTriggerState TriggerState() const { return FState; }
    // Arms again with the same settings (clears); free running when the trigger is off.
    void Rearm();
    // Absolute number of the trigger sample; -1 when none.
    int64_t TriggerSample() const { return FTriggerSample; }

    // What the soft PLC must deliver for the present settings (TNotifyKind bits): steps (all of
    // them, or per cycle only the phase steps) and POU changes; nothing while switched off or
    // when a triggered recording is complete.
    uint32_t Notifications() const;
    // The registration that delivers to this recorder (itself, or an owner that forwards) with
    // what else it needs: kept subscribed to Notifications() from now on.
    void SetSubscriber(ISoftAGConnector* connector, uint32_t extraKinds = 0);

    // Forget every sample; numbering starts again at 0 and a trigger is armed again.
    void Clear() { Rearm(); }
    // Recording switched off does no work (a hidden view).
    void SetEnabled(bool on) {
        FEnabled = on;
        UpdateFastPath();
    }
    bool Enabled() const { return FEnabled; }

    // Samples are numbered from 0 since the last Clear; the ring holds First() .. First()+Count()-1.
    int Count() const { return FCount; }
    int64_t First() const { return int64_t(FTotal) - FCount; }
    int64_t Total() const { return int64_t(FTotal); }
    bool Holds(int64_t n) const { return n >= First() && n < int64_t(FTotal); }
    // Ring index of an absolute sample number (must be held).
    int Index(int64_t n) const {
        int64_t i = FHead + (n - First());
        return int(i >= FDepth ? i - FDepth : i);
    }
    TTraceSample Sample(int64_t n) const;
    bool BoolAt(int64_t n, int channel) const {
        return (FBits[size_t(Index(n))] >> FSlot[size_t(channel)]) & 1;
    }
    double NumberAt(int64_t n, int channel) const {
        return FValues[size_t(FSlot[size_t(channel)]) * size_t(FDepth) + size_t(Index(n))];
    }
    double ValueAt(int64_t n, int channel) const {
        return FChannels[size_t(channel)].Kind == TTraceKind::Bool ? double(BoolAt(n, channel))
                                                                   : NumberAt(n, channel);
    }

    // Raw storage for the drawing's tight loops: ring index order, FHead is the oldest sample.
    int Head() const { return FHead; }
    const uint64_t* BitsData() const { return FBits.data(); }
    const uint8_t* FlagsData() const { return FFlags.data(); }
    const double* NumberColumn(int slot) const { return FValues.data() + size_t(slot) * size_t(FDepth); }

private:
    struct TBoolSlot {
        int32_t Adr;
        uint8_t Bit;
    };
    enum class TNumberKind : uint8_t { I8, U8, I16, U16, I32, U32, I64, U64, F32, F64 };
    struct TNumberSlot {
        int32_t Adr;
        TNumberKind Kind;
    };
    static double Load(const uint8_t* mem, const TNumberSlot& n);
    void Allocate();
    void ResetStorage();
    void UpdateFastPath();
    void TakeSample(TCycle WasCycle);
    void Store(uint64_t bits, uint8_t flags);
    double ReadChannel(int channel) const;
    bool TriggerFires(double prev, double cur) const;
    void DropOldest();
    int PreCount() const { return int(int64_t(FDepth) * FTrigger.PreTriggerShare / 100); }

    TSoftAG& FSoftAG;
    std::vector<TTraceChannel> FChannels;
    std::vector<int> FSlot;
    std::vector<int> FBoolChannels, FNumberChannels; // channel indexes in slot order
    std::vector<TBoolSlot> FBoolSlots;
    std::vector<TNumberSlot> FNumberSlots;
    int FNumbers = 0;
    int FDepth = TRACE_DEFAULT_DEPTH;
    TTraceSampling FSampling = TTraceSampling::PerStep;
    bool FEnabled = true;
    bool FSkipProgSteps = false;
    ISoftAGConnector* FSubscriber = nullptr;
    uint32_t FExtraKinds = 0;

    // Ring: FHead is the oldest held sample, FCount samples follow it.
    std::vector<uint64_t> FBits;
    std::vector<uint8_t> FFlags;
    std::vector<uint32_t> FCycles, FTimes;
    std::vector<double> FValues;  // FNumbers columns of FDepth values
    std::vector<double> FScratch; // this sample's numbers
    int FHead = 0;
    int FCount = 0;
    uint64_t FTotal = 0;
    uint32_t FCycle = 0;
    uint32_t FStartTick = 0;
    uint32_t FNow = 0; // clock time of the samples being taken
    uint8_t FPendingFlags = 0;
    bool FCycleStarted = false;

    TTriggerSettings FTrigger;
    TTriggerState FState = TTriggerState::FreeRunning;
    double FTriggerPrev = 0;
    int64_t FTriggerSample = -1;
    int FPostLeft = 0;
};

} // namespace korvo
