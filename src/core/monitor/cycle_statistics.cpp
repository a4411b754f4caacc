/*
 * Keeps a running minimum, maximum, sum and count of cycle times. NotifyStep spots the
 * PROG-to-DATAWRITE step that ends the program's code. It adds CycleTime only when the previous
 * end was also seen in run mode. Mode and code changes and Reset clear that flag, so the next end
 * only re-arms it. The text getters show "-" while the count is zero.
 */
#include "monitor/cycle_statistics.h"

#include <cstdio>

namespace korvo {

// The program's code ended in this Clock: the phase went from PROG to DATAWRITE.
void TCycleStatistics::NotifyStep(TCycle WasCycle) {
    // Every other step is ignored.
    if (WasCycle != PROG || FSoftAG.Data->Cycle != DATAWRITE)
        return;
    // An end seen outside run mode disarms counting until a run-mode end arrives.
    if (FSoftAG.FMode != MM_RUN) {
        FRunSinceLastEnd = false;
        return;
    }
    if (FRunSinceLastEnd)
        Add(FSoftAG.CycleTime);
    FRunSinceLastEnd = true;
}

void TCycleStatistics::Add(uint32_t ms) {
    // The first value sets both limits, whatever the stale FMin or FMax hold.
    if (FCount == 0 || ms < FMin)
        FMin = ms;
    if (FCount == 0 || ms > FMax)
        FMax = ms;
    FSum += ms;
    ++FCount;
}

void TCycleStatistics::Reset() {
    FCount = 0;
    FSum = 0;
    FMin = 0;
    FMax = 0;
    FRunSinceLastEnd = false;
}

std::string TCycleStatistics::MinText() const {
    return FCount ? std::to_string(FMin) + " ms" : "-";
}

std::string TCycleStatistics::MaxText() const {
    return FCount ? std::to_string(FMax) + " ms" : "-";
}

std::string TCycleStatistics::MeanText() const {
    if (!FCount)
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", Mean());
    return buf;
}

} // namespace korvo
