// Run-mode pacing: one cycle per tick, a second when behind, a long stall forgotten.
#include "softplc/cycle_pacer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvo;

namespace {

struct PacerCase {
    const char* name;
    uint32_t start, period;
    std::vector<uint32_t> ticks; // clock at each timer tick
    std::vector<int> cycles;     // what each tick runs
};

TEST(CyclePacer, CyclesPerTick) {
    const PacerCase cases[] = {
        {"on time", 0, 1, {1, 2, 3, 4}, {1, 1, 1, 1}},
        {"early ticks still run one", 0, 5, {1, 2, 3}, {1, 1, 1}},
        {"late ticks catch up two at a time", 0, 1, {1, 4, 5, 6, 7}, {1, 2, 2, 1, 1}},
        {"eight ticks lost are made up over the next ones",
         0,
         1,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 1}},
        {"a stall longer than a second is dropped", 100, 1, {101, 3000, 3001, 3002}, {1, 2, 1, 1}},
        {"the clock wraps", 0xFFFFFFFEu, 2, {0, 2, 8}, {1, 1, 2}},
        {"period 0 counts as 1", 0, 0, {1, 3}, {1, 2}},
    };
    for (const PacerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCyclePacer p;
        p.Start(c.start, c.period);
        std::vector<int> got;
        for (uint32_t t : c.ticks)
            got.push_back(p.CyclesDue(t));
        EXPECT_EQ(got, c.cycles);
    }
}

// Over a busy second with half the ticks lost, the rate still reaches the period's.
TEST(CyclePacer, KeepsTheRateWhenHalfTheTicksAreLost) {
    TCyclePacer p;
    p.Start(0, 1);
    int cycles = 0;
    for (uint32_t t = 2; t <= 1000; t += 2)
        cycles += p.CyclesDue(t);
    EXPECT_GE(cycles, 999);
    EXPECT_LE(cycles, 1000);
}

} // namespace
