// Value change dump writing: variables in nested scopes (dotted names), BOOLs as 1-bit wires,
// integers as bit vectors, REALs as reals; each time step writes only what changed, so a
// recording of any length streams through a fixed amount of memory. Also the two users: the
// trend recording's export and the whole-run recorder of korvo-cli.
#pragma once

#include "monitor/trace_recorder.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace korvo {

// A VCD reference for a name: white space and '$' become '_', an empty name is "_".
std::string VcdName(std::string s);
// "A.B.C" as {"A", "B", "C"}: the scopes of a member name.
std::vector<std::string> SplitDots(const std::string& name);

enum class TVcdKind : uint8_t { Wire, Integer, Real };

class TVcdWriter {
public:
    explicit TVcdWriter(std::ostream& out) : FOut(out) {}

    // scope: dotted path ("program.T1"); bits: 1 for a wire, the vector width otherwise.
    int AddVar(const std::string& scope, const std::string& name, TVcdKind kind, int bits);
    // The $kind and width that represent a soft PLC type.
    int AddChannel(const std::string& scope, const TTraceChannel& channel);
    // Header up to $enddefinitions; call once after the variables.
    void WriteHeader(const std::string& comment);

    void Set(int var, uint64_t bits) { FCur[size_t(var)] = bits; }
    void SetReal(int var, double v);
    void SetUnknown(int var) { FUnknown[size_t(var)] = 1; }
    void SetChannel(int var, const TTraceChannel& channel, double value);
    // Writes the changes since the last Emit at this time (the first Emit writes every value).
    void Emit(uint64_t time);
    // The end time of the dump.
    void Finish(uint64_t time);
    bool Good() const { return bool(FOut); }

private:
    struct TVar {
        std::vector<std::string> Scope;
        std::string Name, Code;
        TVcdKind Kind;
        int Bits;
    };
    void WriteValue(size_t v);

    std::ostream& FOut;
    std::vector<TVar> FVars;
    std::vector<uint64_t> FCur, FLast;
    std::vector<uint8_t> FUnknown, FLastUnknown;
    bool FFirst = true;
    char FNum[80] = {};
};

// The trend recording: scope "plc" (cycle, time_ms, pou_change, trigger) and scope "program"
// with every channel. One time unit per sample, counted from the oldest one held.
void WriteTraceVcd(std::ostream& out, const TTraceRecorder& rec);
// Through a temporary file that replaces path when complete; an empty string or the message.
std::string ExportTraceVcd(const std::string& path, const TTraceRecorder& rec);

// korvo-cli's whole-run recording: a connector writing every sample straight to a stream, so the
// memory it needs does not grow with the run. Scopes "plc" (phase, pou_change, cycle), "program"
// (what the program sees) and "outside" (the input/output buffers); one time unit per sample.
class TVcdStream final : public ISoftAGConnector {
public:
    TVcdStream(TSoftAG& softAG, std::ostream& out, std::vector<TTraceChannel> channels,
               TTraceSampling sampling = TTraceSampling::PerStep);

    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override { FPouPending = true; }
    void NotifyStep(TCycle WasCycle) override;
    void NotifyCycle() override {}
    void NotifyCodeChange() override {}

    // What to register it for (TNotifyKind bits).
    static uint32_t Notifications(TTraceSampling sampling) {
        return NOTIFY_POU |
               (sampling == TTraceSampling::PerCycle ? uint32_t(NOTIFY_PHASE_STEP) : uint32_t(NOTIFY_STEP));
    }
    // Writes the end time; the stream is complete after it.
    void Finish();
    uint64_t Samples() const { return FSamples; }

private:
    TSoftAG& FSoftAG;
    TVcdWriter FWriter;
    std::vector<TTraceChannel> FChannels;
    std::vector<int> FProgVars, FIQVars;
    int FPhaseVar = 0, FPouVar = 0, FCycleVar = 0;
    TTraceSampling FSampling;
    uint64_t FSamples = 0;
    int64_t FCycle = -1;
    bool FPouPending = false;
};

} // namespace korvo
