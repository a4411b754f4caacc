// Paces run mode at a fixed cycle period on a millisecond clock. A timer calls CyclesDue at every
// tick: one cycle per tick, and a second one when the ticks have fallen behind the period (a busy
// machine, a slow repaint), so the rate holds whenever the machine can keep up. Never more than two
// per tick, so outside events (a click on a plant) reach the program within two cycles. A backlog
// of more than a second (the machine stalled) is dropped rather than made up.
#pragma once

#include <algorithm>
#include <cstdint>

namespace korvo {

class TCyclePacer {
public:
    void Start(uint32_t nowMs, uint32_t periodMs) {
        FStart = nowMs;
        FPeriod = std::max<uint32_t>(1, periodMs);
        FDone = 0;
    }
    uint32_t Period() const { return FPeriod; }

    // Cycles to run at this tick: 1 or 2.
    int CyclesDue(uint32_t nowMs) {
        const uint64_t due = uint64_t(uint32_t(nowMs - FStart)) / FPeriod; // wraps like the clock
        const int n = due > FDone + 1 ? 2 : 1;
        FDone += uint64_t(n);
        if (due > FDone + 1000 / FPeriod) {
            FStart = nowMs;
            FDone = 0;
        }
        return n;
    }

private:
    uint32_t FStart = 0;
    uint32_t FPeriod = 0; // 0: not started
    uint64_t FDone = 0;   // cycles run since FStart
};

} // namespace korvo
