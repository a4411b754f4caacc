// Logic analyzer sampling tables.
#include "monitor/analyzer_sampler.h"

#include "monitor/analyzer_buffer.h"

#include <algorithm>

namespace korvo {

void TAnalyzerSampler::Build(const std::vector<TSignalInfo>& list) {
    FGroups.clear();
    FIOGroups.clear();
    FMemoryMask = 0;
    // Each signal owns one bit of the 15 usable sample bits, so any later signals are dropped.
    const size_t n = std::min(list.size(), size_t(LA_MAX_SIGNALS));
    for (size_t y = 0; y < n; ++y) {
        const TSignalInfo& s = list[y];
        // A skipped signal still uses its index y, so its bit stays 0 in every sample.
        if (s.MemAdr < 0 || s.MemAdr >= DMEMSIZE || s.BitAdr > 7)
            continue;
        const size_t adr = size_t(s.MemAdr);
        // Signals in the same byte share one group, so that byte is read once per sample.
        auto it =
            std::find_if(FGroups.begin(), FGroups.end(), [adr](const TGroup& g) { return g.Adr == adr; });
        if (it == FGroups.end()) {
            FGroups.emplace_back();
            it = FGroups.end() - 1;
            it->Adr = adr;
        }
        const uint16_t bit = uint16_t(1u << y);
        // Every byte value with bit BitAdr set gets signal y's bit. For example, BitAdr 2 and y 3
        // put 0x0008 into the entries for 4..7, 12..15 and so on.
        for (unsigned v = 0; v < 256; ++v)
            if ((v >> s.BitAdr) & 1)
                it->Bits[v] = uint16_t(it->Bits[v] | bit);
        // Addresses from NUME+NUMA on lie outside the process images, so Sample copies their
        // program-view bits into the outside view.
        if (s.MemAdr >= NUME + NUMA)
            FMemoryMask = uint16_t(FMemoryMask | bit);
    }
    // The copies are taken after all signals are in, so each process-image table holds every
    // signal of its byte.
    for (const TGroup& g : FGroups)
        if (g.Adr < size_t(NUME + NUMA))
            FIOGroups.push_back(g);
}

} // namespace korvo
