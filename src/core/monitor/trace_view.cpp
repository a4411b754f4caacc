// The analyzer's trend view: viewport, decimated picture, axis and cursors.
#include "monitor/trace_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvo {

// A width of at least 1 keeps the column arrays non-empty and MinPps finite.
void TTraceViewport::SetWidth(int px) {
    FWidth = std::max(1, px);
}

// floor maps a position between samples to the earlier one, and maps -0.3 to -1 rather than 0.
int64_t TTraceViewport::SampleUnder(double x) const {
    return int64_t(std::floor(SampleAt(x)));
}

// With an 800-pixel view and 2000 samples the minimum is 0.4 pixels per sample; a short recording
// stops at the default scale instead of being stretched.
double TTraceViewport::MinPps(int64_t count) const {
    // Zooming out stops where the whole recording fits (or at the start scale for short ones).
    return std::min(TRACE_DEFAULT_PPS, count > 0 ? double(FWidth) / double(count) : TRACE_DEFAULT_PPS);
}

// Pixels per sample are clamped first because VisibleSamples depends on them. maxLeft keeps the
// newest sample at the right edge, but never before First when the recording is shorter than the
// view.
void TTraceViewport::Clamp(int64_t first, int64_t total) {
    FPps = std::clamp(FPps, MinPps(total - first), TRACE_MAX_PPS);
    const double maxLeft = std::max(double(first), double(total) - VisibleSamples());
    FLeft = std::clamp(FLeft, double(first), maxLeft);
}

// Fit mode recomputes the scale for the present length; follow mode pins the right edge to the
// newest sample.
void TTraceViewport::Track(int64_t first, int64_t total) {
    if (FFit) { // stays fitted as the recording grows or the view is resized
        FPps = MinPps(total - first);
        FLeft = double(first);
    } else if (FFollow) {
        FLeft = double(total) - VisibleSamples();
    }
    Clamp(first, total);
}

// The sample under x stays under x. With 10 pixels per sample, left 100 and x 50, s = 105;
// doubling gives 20 pixels per sample and left 105 - 2.5 = 102.5, unless Clamp moves it.
void TTraceViewport::ZoomAt(double x, double factor, int64_t first, int64_t total) {
    const double s = SampleAt(x);
    FPps = std::clamp(FPps * factor, MinPps(total - first), TRACE_MAX_PPS);
    FLeft = s - x / FPps;
    FFollow = false;
    FFit = false;
    Clamp(first, total);
}

void TTraceViewport::FitAll(int64_t first, int64_t total) {
    FPps = MinPps(total - first);
    FLeft = double(first);
    FFollow = true;
    FFit = true; // the whole recording stays in view as it grows
    Clamp(first, total);
}

// Follow is switched back on when the view's right edge comes within half a sample of the end.
void TTraceViewport::ScrollTo(double left, int64_t first, int64_t total) {
    FLeft = left;
    FFit = false;
    Clamp(first, total);
    FFollow = FLeft + VisibleSamples() >= double(total) - 0.5;
}

void TTraceRenderer::Render(const TTraceRecorder& rec, const TTraceViewport& vp,
                            const std::vector<TTraceRow>& rows, TTracePicture& out) {
    out.Segs.clear();
    out.CycleLines.clear();
    out.TriggerX = -1;
    out.ScaleMin.assign(rows.size(), 0.0);
    out.ScaleMax.assign(rows.size(), 1.0);
    const int W = vp.Width();
    FCols.resize(size_t(W));
    // On an empty recording last is below first, so every column ends up empty.
    const int64_t first = rec.First(), last = rec.Total() - 1;
    const int depth = rec.Depth();
    const uint64_t* bits = rec.BitsData();
    const uint8_t* flags = rec.FlagsData();

    // Pass 1: the samples of each column; BOOL rows all at once through OR/AND of the sample words.
    int64_t prevS1 = first - 1;
    // Column c covers samples from SampleAt(c) up to but not including SampleAt(c + 1). At 0.5
    // pixels per sample with left 0, column 3 holds samples 6..7.
    for (int c = 0; c < W; ++c) {
        TColumn& col = FCols[size_t(c)];
        int64_t s0 = int64_t(std::floor(vp.SampleAt(c)));
        int64_t s1 = int64_t(std::floor(vp.SampleAt(c + 1))) - 1;
        // Zoomed in, a sample spans columns: each column holds the sample it starts in.
        s1 = std::max(s0, s1);
        s0 = std::max(s0, first);
        s1 = std::min(s1, last);
        col.S0 = s0;
        col.S1 = s1;
        if (s0 > s1)
            continue;
        // Or has a bit set if any sample had it high, and And if all had it high; together they
        // give a BOOL row's low and high per column.
        uint64_t o = 0, a = ~uint64_t(0);
        uint8_t f = 0;
        int i = rec.Index(s0);
        for (int64_t n = s0; n <= s1; ++n) {
            o |= bits[i];
            a &= bits[i];
            if (n > prevS1) // marks belong to the column where their sample begins
                f |= flags[i];
            if (++i == depth)
                i = 0;
        }
        prevS1 = s1;
        col.Or = o;
        col.And = a;
        // Last carries the level into the next column, so drawn lines continue from where a column
        // ends.
        col.Last = bits[rec.Index(s1)];
        col.Flags = f;
    }

    // Cycle lines when cycles are at least 10 pixels apart.
    int cycleCols = 0;
    for (int c = 0; c < W; ++c)
        if (FCols[size_t(c)].S0 <= FCols[size_t(c)].S1 && (FCols[size_t(c)].Flags & TRACE_CYCLE_START))
            ++cycleCols;
    // Lines are drawn only if cycle starts fall in at most one column in ten (about 10 pixels
    // apart on average); otherwise none are drawn.
    if (cycleCols > 0 && cycleCols <= W / 10)
        for (int c = 0; c < W; ++c)
            if (FCols[size_t(c)].S0 <= FCols[size_t(c)].S1 && (FCols[size_t(c)].Flags & TRACE_CYCLE_START))
                out.CycleLines.push_back(c);
    // The trigger is marked only while it is still in the ring and lies within the view; its x is
    // truncated to a column.
    if (rec.TriggerSample() >= 0 && rec.Holds(rec.TriggerSample())) {
        const double x = vp.XOf(double(rec.TriggerSample()));
        if (x >= 0 && x < W)
            out.TriggerX = int(x);
    }

    FMin.resize(size_t(W));
    FMax.resize(size_t(W));
    FLastV.resize(size_t(W));
    for (size_t r = 0; r < rows.size(); ++r) {
        const TTraceRow& row = rows[r];
        // Rows with an invalid channel are skipped and keep the scale 0..1.
        if (row.Channel < 0 || row.Channel >= int(rec.Channels().size()))
            continue;
        const TTraceChannel& ch = rec.Channels()[size_t(row.Channel)];
        const int slot = rec.Slot(row.Channel);
        double lo = 0, hi = 1;
        if (ch.Kind == TTraceKind::Bool) {
            for (int c = 0; c < W; ++c) {
                const TColumn& col = FCols[size_t(c)];
                FMin[size_t(c)] = double((col.And >> slot) & 1);
                FMax[size_t(c)] = double((col.Or >> slot) & 1);
                FLastV[size_t(c)] = double((col.Last >> slot) & 1);
            }
        } else {
            // Pass 2 per numeric row: minimum, maximum and last value per column.
            const double* v = rec.NumberColumn(slot);
            // The automatic scale uses only the samples in view, so it changes as the view
            // scrolls.
            lo = std::numeric_limits<double>::infinity();
            hi = -lo;
            for (int c = 0; c < W; ++c) {
                const TColumn& col = FCols[size_t(c)];
                if (col.S0 > col.S1)
                    continue;
                double mn = std::numeric_limits<double>::infinity(), mx = -mn;
                int i = rec.Index(col.S0);
                for (int64_t n = col.S0; n <= col.S1; ++n) {
                    mn = std::min(mn, v[i]);
                    mx = std::max(mx, v[i]);
                    if (++i == depth)
                        i = 0;
                }
                FMin[size_t(c)] = mn;
                FMax[size_t(c)] = mx;
                FLastV[size_t(c)] = v[rec.Index(col.S1)];
                lo = std::min(lo, mn);
                hi = std::max(hi, mx);
            }
            // A fixed scale replaces the range found. When no column had samples, lo stays at +inf
            // and hi at -inf, and the range falls back to 0..1.
            if (!ch.AutoScale) {
                lo = ch.ScaleMin;
                hi = ch.ScaleMax;
            } else if (!(lo <= hi)) { // nothing on screen
                lo = 0;
                hi = 1;
            }
            // A flat range, including a fixed scale with min equal to max, is padded by at least 1
            // or 10 percent of its size: a constant 50 is drawn on 45..55.
            if (hi - lo < 1e-12) { // a flat line sits in the middle
                const double pad = std::max(1.0, std::abs(hi) * 0.1);
                lo -= pad;
                hi += pad;
            }
        }
        out.ScaleMin[r] = lo;
        out.ScaleMax[r] = hi;
        const double scale = double(row.Height) / (hi - lo);
        // hi maps to Top and lo to Top + Height. The clamp keeps values outside a fixed scale on
        // the row's edge.
        auto yOf = [&](double value) {
            const double y = row.Top + (hi - value) * scale;
            return int(std::lround(std::clamp(y, double(row.Top), double(row.Top + row.Height))));
        };
        auto emit = [&](int x1, int y1, int x2, int y2) {
            out.Segs.push_back(TTraceSeg{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), uint8_t(r)});
        };
        // Runs of flat columns become one horizontal line; a column with a change gets a vertical
        // line over its range (joined to the level before it).
        bool havePrev = false;
        int prevY = 0, runX = 0, runY = 0, lastCol = -1;
        for (int c = 0; c < W; ++c) {
            const TColumn& col = FCols[size_t(c)];
            // An empty column closes the run at the last column that held samples, leaving a gap
            // in the line.
            if (col.S0 > col.S1) {
                if (havePrev)
                    emit(runX, runY, lastCol, runY);
                havePrev = false;
                continue;
            }
            // top and bot are widened to the previous level so the vertical line joins the line
            // before it.
            int top = yOf(FMax[size_t(c)]), bot = yOf(FMin[size_t(c)]);
            const int yLast = yOf(FLastV[size_t(c)]);
            if (havePrev) {
                top = std::min(top, prevY);
                bot = std::max(bot, prevY);
            }
            if (havePrev && top == bot && yLast == runY) {
                lastCol = c;
                prevY = yLast;
                continue;
            }
            if (havePrev)
                emit(runX, runY, c, runY);
            if (top != bot)
                emit(c, top, c, bot);
            havePrev = true;
            runX = c;
            runY = yLast;
            prevY = yLast;
            lastCol = c;
        }
        // Closes the run that is still open at the right edge.
        if (havePrev)
            emit(runX, runY, lastCol, runY);
    }
}

// Labels are placed at least spacing pixels apart, each with its sample number, cycle and time.
std::vector<TAxisTick> AxisTicks(const TTraceRecorder& rec, const TTraceViewport& vp, int spacing) {
    std::vector<TAxisTick> ticks;
    if (rec.Count() == 0 || spacing <= 0)
        return ticks;
    // Ticks on whole samples, at a round step of samples.
    const double want = spacing / vp.PixelsPerSample();
    double step = 1;
    // Builds the sequence 1, 2, 5, 10, 20, 50 until the step covers the wanted distance. At 3
    // pixels per sample and spacing 80, want is 26.7, so the step is 50.
    for (int k = 0; step < want; ++k)
        step *= (k % 3 == 1) ? 2.5 : 2; // 1, 2, 5, 10, 20, 50, ...
    // (The left edge may sit a rounding error right of a whole sample.)
    const int64_t s = int64_t(std::ceil((std::max(vp.Left(), double(rec.First())) - 1e-6) / step) * step);
    for (double n = double(s); n < double(rec.Total()); n += step) {
        const double x = vp.XOf(n);
        if (x >= vp.Width())
            break;
        if (x < -0.5) // (a rounding error left of the edge is on it)
            continue;
        const TTraceSample smp = rec.Sample(int64_t(n));
        // x is clamped to 0 when it is a rounding error left of the edge.
        ticks.push_back(TAxisTick{std::max(0, int(std::lround(x))), int64_t(n), smp.Cycle, smp.TimeMs});
    }
    return ticks;
}

// 950 gives "950 ms", 12345 gives "12.345 s", and 125042 gives "2:05.042 min".
std::string FormatDuration(uint32_t ms) {
    auto threeDigits = [](uint32_t v) {
        std::string s = std::to_string(v);
        return std::string(3 - std::min<size_t>(3, s.size()), '0') + s;
    };
    if (ms < 1000)
        return std::to_string(ms) + " ms";
    if (ms < 60000)
        return std::to_string(ms / 1000) + "." + threeDigits(ms % 1000) + " s";
    const uint32_t sec = (ms / 1000) % 60;
    return std::to_string(ms / 60000) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec) + "." +
           threeDigits(ms % 1000) + " min";
}

// A sample not held returns the default readout with Valid unset. Values appear in channel order.
TCursorReadout ReadCursor(const TTraceRecorder& rec, int64_t sample) {
    TCursorReadout r;
    if (!rec.Holds(sample))
        return r;
    const TTraceSample s = rec.Sample(sample);
    r.Valid = true;
    r.Sample = sample;
    r.Cycle = s.Cycle;
    r.TimeMs = s.TimeMs;
    for (size_t c = 0; c < rec.Channels().size(); ++c)
        r.Values.push_back(FormatTraceValue(rec.Channels()[c], rec.ValueAt(sample, int(c))));
    return r;
}

// The order of the two cursors does not matter; the result is empty if either sample is no longer
// held.
std::string CursorDelta(const TTraceRecorder& rec, int64_t a, int64_t b) {
    if (!rec.Holds(a) || !rec.Holds(b))
        return {};
    if (b < a)
        std::swap(a, b);
    const TTraceSample sa = rec.Sample(a), sb = rec.Sample(b);
    return "\u0394 " + std::to_string(b - a) + " samples, " + std::to_string(sb.Cycle - sa.Cycle) +
           " cycles, " + FormatDuration(TicksSince(sb.TimeMs, sa.TimeMs));
}

} // namespace korvo
