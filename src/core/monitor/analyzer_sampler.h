// The logic analyzer's per-step sampling of up to LA_MAX_SIGNALS BOOL signals in the program's
// view (the data memory) and the outside view (input and output buffers for the process images,
// the data memory elsewhere). Signals are grouped by the byte they live in; each group has a
// table from the byte's value to its signals' bits, so a sample costs two loads per byte touched
// instead of two checked memory reads per signal.
#pragma once

#include "monitor/analyzer_signals.h"
#include "softplc/soft_plc.h"

#include <array>
#include <cstdint>
#include <vector>

namespace korvo {

class TAnalyzerSampler {
public:
    // Takes the first LA_MAX_SIGNALS signals (signal y goes to bit y); addresses outside the data
    // memory or bits above 7 read as 0.
    void Build(const std::vector<TSignalInfo>& list);

    struct TSample {
        uint16_t Prog = 0;
        uint16_t IQ = 0;
    };
    TSample Sample(const TSoftAGData& D) const {
        const uint8_t* mem = D.DMemory.data();
        uint16_t prog = 0, iq = 0;
        for (const TGroup& g : FGroups)
            prog |= g.Bits[mem[g.Adr]];
        for (const TGroup& g : FIOGroups) {
            const uint8_t v = g.Adr < NUME ? D.IBuf[g.Adr] : D.QBuf[size_t(g.Adr - NUME)];
            iq |= g.Bits[v];
        }
        return {prog, uint16_t(iq | (prog & FMemoryMask))};
    }

private:
    struct TGroup {
        size_t Adr = 0;                   // byte in the data memory
        std::array<uint16_t, 256> Bits{}; // the byte's value to its signals' bits
    };
    std::vector<TGroup> FGroups;   // every byte with a signal, for the program's view
    std::vector<TGroup> FIOGroups; // the process image bytes again, for the outside view
    uint16_t FMemoryMask = 0;      // signals outside the process images: both views alike
};

} // namespace korvo
