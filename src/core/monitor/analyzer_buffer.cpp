// Logic analyzer recording.
#include "monitor/analyzer_buffer.h"

namespace korvo {

// Counts the cycle-start samples from 1 to X, so the cost grows with X. For example, with
// FirstCycleNo 4 and starts at samples 2 and 5, X=5 gives 5 and X=1 gives -1.
int32_t TAnalyzerRecording::CycleOf(int X) const {
    // Starts one below FirstCycleNo, so the first cycle start met brings it up to FirstCycleNo.
    int32_t no = FFirstCycleNo - 1;
    for (int s = 1; s <= X; ++s)
        if (IsCycleStart(s))
            ++no;
    return no < FFirstCycleNo ? -1 : no;
}

} // namespace korvo
