// Trend view without the widget: zoom around the mouse, scrolling limits, and the decimated
// picture (nothing lost between pixel columns, sample-and-hold steps when zoomed in).
#include "monitor/trace_view.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvo;

namespace {

struct Recording {
    TVirtualTickSource Ticks;
    TSoftAG AG{Ticks};
    TTraceRecorder Rec{AG};

    // BOOL "P" at byte 100 bit 0, DINT "V" at 104.
    explicit Recording(int depth) {
        TTraceChannel p;
        p.Name = "P";
        p.Adr = 100;
        TTraceChannel v;
        v.Name = "V";
        v.Adr = 104;
        v.DataType = TypeRef(DT_DINT);
        v.Kind = TTraceKind::Number;
        EXPECT_TRUE(Rec.SetChannels({p, v}));
        Rec.SetDepth(depth);
    }
    void Add(bool p, int32_t v) {
        AG.SetMemory(100, p ? 1 : 0);
        for (int i = 0; i < 4; ++i)
            AG.SetMemory(104 + i, uint8_t(uint32_t(v) >> (8 * i)));
        Rec.NotifyStep(PROG);
    }
};

std::vector<TTraceSeg> OfRow(const TTracePicture& p, int row) {
    std::vector<TTraceSeg> r;
    for (const auto& s : p.Segs)
        if (s.Row == row)
            r.push_back(s);
    return r;
}

} // namespace

TEST(TraceViewport, ZoomKeepsTheSampleUnderTheMouse) {
    TTraceViewport vp;
    vp.SetWidth(1000);
    const int64_t first = 1000, total = 101000;
    vp.FitAll(first, total);
    EXPECT_DOUBLE_EQ(vp.PixelsPerSample(), 0.01);
    EXPECT_DOUBLE_EQ(vp.Left(), 1000);
    struct Z {
        double x, factor;
    };
    for (const Z z : {Z{500, 2}, Z{10, 8}, Z{990, 1.25}, Z{333, 0.5}, Z{700, 16}, Z{250, 64}}) {
        SCOPED_TRACE(z.x);
        const int64_t before = vp.SampleUnder(z.x);
        vp.ZoomAt(z.x, z.factor, first, total);
        EXPECT_EQ(vp.SampleUnder(z.x), before);
        EXPECT_FALSE(vp.Following());
    }
    // Limits: no closer than TRACE_MAX_PPS, no further than the whole recording.
    vp.ZoomAt(500, 1e9, first, total);
    EXPECT_DOUBLE_EQ(vp.PixelsPerSample(), TRACE_MAX_PPS);
    vp.ZoomAt(500, 1e-9, first, total);
    EXPECT_DOUBLE_EQ(vp.PixelsPerSample(), 0.01);
    EXPECT_DOUBLE_EQ(vp.Left(), 1000);
    // Scrolling stays inside the recording; reaching the end follows it again.
    vp.ZoomAt(0, 100, first, total);
    vp.ScrollTo(-50, first, total);
    EXPECT_DOUBLE_EQ(vp.Left(), 1000);
    vp.ScrollTo(1e12, first, total);
    EXPECT_DOUBLE_EQ(vp.Left(), total - vp.VisibleSamples());
    EXPECT_TRUE(vp.Following());
    vp.Track(first, total + 500);
    EXPECT_DOUBLE_EQ(vp.Left(), total + 500 - vp.VisibleSamples());
    // Fitted, the view keeps the whole recording as it grows and as its width changes.
    vp.FitAll(first, total);
    vp.Track(first, total + 100000);
    EXPECT_DOUBLE_EQ(vp.PixelsPerSample(), 1000.0 / 200000);
    vp.SetWidth(800);
    vp.Track(first, total + 100000);
    EXPECT_DOUBLE_EQ(vp.Left(), double(first));
    EXPECT_DOUBLE_EQ(vp.VisibleSamples(), 200000);
    vp.SetWidth(1000);
    // A short recording is shown at the start scale from its left end.
    vp.FitAll(0, 20);
    EXPECT_DOUBLE_EQ(vp.PixelsPerSample(), TRACE_DEFAULT_PPS);
    EXPECT_DOUBLE_EQ(vp.Left(), 0);
}

TEST(TraceRenderer, MillionSamplesKeepEveryPulseAndSpike) {
    Recording r(1'000'000);
    for (int k = 0; k < 1'000'000; ++k)
        r.Add(k == 500'123, k == 777'777 ? 5000 : k % 100);
    TTraceViewport vp;
    vp.SetWidth(1000);
    vp.FitAll(r.Rec.First(), r.Rec.Total());
    const std::vector<TTraceRow> rows = {{0, 10, 15}, {1, 50, 100}};
    TTraceRenderer renderer;
    TTracePicture pic;
    renderer.Render(r.Rec, vp, rows, pic);

    // The one-sample pulse: a full-height line in its column.
    const int pulseX = int(vp.XOf(500'123));
    const auto bools = OfRow(pic, 0);
    EXPECT_TRUE(std::any_of(bools.begin(), bools.end(), [&](const TTraceSeg& s) {
        return s.X1 == pulseX && s.X2 == pulseX && std::min(s.Y1, s.Y2) == 10 && std::max(s.Y1, s.Y2) == 25;
    }));
    EXPECT_LE(bools.size(), 5u) << "low, pulse, low";
    // The numeric spike sets the automatic scale and reaches the top of the row in its column.
    EXPECT_EQ(pic.ScaleMin[1], 0);
    EXPECT_EQ(pic.ScaleMax[1], 5000);
    const int spikeX = int(vp.XOf(777'777));
    const auto nums = OfRow(pic, 1);
    EXPECT_TRUE(std::any_of(nums.begin(), nums.end(), [&](const TTraceSeg& s) {
        return s.X1 == spikeX && std::min(s.Y1, s.Y2) == 50;
    }));
    EXPECT_LE(nums.size(), 3u * 1000u);
    // A fixed scale clips instead.
    r.Rec.SetScale(1, false, 0, 99);
    renderer.Render(r.Rec, vp, rows, pic);
    EXPECT_EQ(pic.ScaleMax[1], 99);
}

TEST(TraceRenderer, ZoomedInStepsAreSampleAndHold) {
    Recording r(100);
    const bool p[] = {false, false, true, true, true, false};
    const int32_t v[] = {0, 10, 10, 20, 0, 0};
    for (int k = 0; k < 6; ++k)
        r.Add(p[k], v[k]);
    TTraceViewport vp;
    vp.SetWidth(60);
    vp.SetFollowing(false);
    vp.FitAll(0, 4); // the first 4 at 15 pixels per sample: sample k covers x 15k .. 15k+14
    ASSERT_DOUBLE_EQ(vp.PixelsPerSample(), 15);
    TTraceRenderer renderer;
    TTracePicture pic;
    r.Rec.SetScale(1, false, 0, 20);
    renderer.Render(r.Rec, vp, {{0, 0, 10}, {1, 20, 20}}, pic);
    auto segs = [](const std::vector<TTraceSeg>& s) {
        std::vector<std::array<int, 4>> out;
        for (const auto& g : s)
            out.push_back({g.X1, g.Y1, g.X2, g.Y2});
        return out;
    };
    // BOOL: low to x 30, up at 30, high to the view's last column.
    EXPECT_EQ(segs(OfRow(pic, 0)),
              (std::vector<std::array<int, 4>>{{0, 10, 30, 10}, {30, 0, 30, 10}, {30, 0, 59, 0}}));
    // Numbers: 0, then 10 from x 15 to 44, 20 from 45; never a slanted line.
    EXPECT_EQ(segs(OfRow(pic, 1)),
              (std::vector<std::array<int, 4>>{
                  {0, 40, 15, 40}, {15, 30, 15, 40}, {15, 30, 45, 30}, {45, 20, 45, 30}, {45, 20, 59, 20}}));
}

TEST(TraceRenderer, TriggerMarkAndCycleLines) {
    Recording r(1000);
    TTriggerSettings t;
    t.Mode = TTriggerMode::Start;
    t.PreTriggerShare = 50;
    r.Rec.SetTrigger(t);
    for (int k = 0; k < 40; ++k) {
        r.AG.SetMemory(100, k >= 20 ? 1 : 0);
        r.Rec.NotifyStep(k % 4 == 0 ? DATAREAD : PROG);
    }
    ASSERT_EQ(r.Rec.TriggerSample(), 20);
    TTraceViewport vp;
    vp.SetWidth(600);
    vp.FitAll(r.Rec.First(), r.Rec.Total());
    TTraceRenderer renderer;
    TTracePicture pic;
    renderer.Render(r.Rec, vp, {{0, 0, 10}}, pic);
    EXPECT_EQ(pic.TriggerX, 300);
    ASSERT_EQ(pic.CycleLines.size(), 10u); // every 4 samples, 60 pixels apart
    EXPECT_EQ(pic.CycleLines[1] - pic.CycleLines[0], 60);
    const auto ticks = AxisTicks(r.Rec, vp, 100);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks[0].Sample, 0);
    EXPECT_EQ(ticks[1].Sample, 10); // 1, 2, 5, 10: the first step of at least 100 pixels
    EXPECT_EQ(ticks[1].Cycle, 2u);
    // A left edge a rounding error right of sample 0 still labels it.
    vp.ZoomAt(0, 2, r.Rec.First(), r.Rec.Total());
    vp.ScrollTo(1e-9, r.Rec.First(), r.Rec.Total());
    ASSERT_GT(vp.Left(), 0);
    const auto shifted = AxisTicks(r.Rec, vp, 100);
    ASSERT_FALSE(shifted.empty());
    EXPECT_EQ(shifted[0].Sample, 0);
    EXPECT_EQ(shifted[0].X, 0);
}
