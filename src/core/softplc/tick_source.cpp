// System millisecond clock.
#include "softplc/tick_source.h"

#include <chrono>
#include <ctime>

namespace korvo {

// Prefers the coarse monotonic clock where the platform defines it; if that read fails, control
// falls through to steady_clock.
uint32_t TSystemTickSource::TickCount() const {
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
        return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
#endif
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Only the low 32 bits are kept, so a count of 4294967296 ms reads as 0.
    return uint32_t(ms.count());
}

ITickSource& SystemTickSource() {
    // Function-local static, so it is built once on the first call, with thread-safe
    // initialization.
    static TSystemTickSource source;
    return source;
}

} // namespace korvo
