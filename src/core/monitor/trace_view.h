// The analyzer's trend view without the widget: which samples are on screen (zoom and scroll),
// the two cursors and their readout, and the picture of what is on screen reduced to at most a
// few line segments per pixel column (BOOL rows: level or transition, numeric rows: the range of
// values per column), drawn sample-and-hold.
#pragma once

#include "monitor/trace_recorder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

constexpr double TRACE_DEFAULT_PPS = 15; // pixels per sample at the start: the step picture's scale
constexpr double TRACE_MAX_PPS = 64;

class TTraceViewport {
public:
    void SetWidth(int px);
    int Width() const { return FWidth; }
    double PixelsPerSample() const { return FPps; }
    double Left() const { return FLeft; } // sample number (fractional) at x = 0
    double SampleAt(double x) const { return FLeft + x / FPps; }
    double XOf(double sample) const { return (sample - FLeft) * FPps; }
    int64_t SampleUnder(double x) const;
    double VisibleSamples() const { return FWidth / FPps; }

    // Keeps the view inside the recording first .. total-1 and, while following, on its newest
    // samples. Called after every change of the recording.
    void Track(int64_t first, int64_t total);
    // factor > 1 zooms in; the sample under x stays under x.
    void ZoomAt(double x, double factor, int64_t first, int64_t total);
    // The whole recording; the view stays so (rescaling as it grows) until zoomed or scrolled.
    void FitAll(int64_t first, int64_t total);
    void ScrollTo(double left, int64_t first, int64_t total);
    // Following: the view keeps the newest sample at the right edge as the recording grows.
    bool Following() const { return FFollow; }
    void SetFollowing(bool f) { FFollow = f; }

private:
    double MinPps(int64_t count) const;
    void Clamp(int64_t first, int64_t total);

    int FWidth = 600;
    double FPps = TRACE_DEFAULT_PPS;
    double FLeft = 0;
    bool FFollow = true;
    bool FFit = false;
};

// One row of the picture: a channel with its place.
struct TTraceRow {
    int Channel = 0;
    int Top = 0;     // y of the high level / the scale's maximum
    int Height = 15; // y of the low level / minimum = Top + Height
};

struct TTraceSeg {
    int16_t X1, Y1, X2, Y2; // axis-parallel, both ends included
    uint8_t Row;            // index into the rows given to RenderTraces
};

struct TTracePicture {
    std::vector<TTraceSeg> Segs;
    std::vector<int> CycleLines; // x of cycle starts, when cycles are far enough apart to show
    int TriggerX = -1;           // the trigger point, when on screen
    // Per row: the scale used (numeric rows); equal for BOOL rows.
    std::vector<double> ScaleMin, ScaleMax;
};

// Draws the samples on screen. Reuses the picture's and its own buffers: after the first call at
// a width, no allocation.
class TTraceRenderer {
public:
    void Render(const TTraceRecorder& rec, const TTraceViewport& vp, const std::vector<TTraceRow>& rows,
                TTracePicture& out);

private:
    struct TColumn {
        int64_t S0 = 0, S1 = -1; // samples in the column
        uint64_t Or = 0, And = 0, Last = 0;
        uint8_t Flags = 0;
    };
    std::vector<TColumn> FCols;
    std::vector<double> FMin, FMax, FLastV;
};

// The time axis: a label about every `spacing` pixels.
struct TAxisTick {
    int X = 0;
    int64_t Sample = 0;
    uint32_t Cycle = 0;
    uint32_t TimeMs = 0;
};
std::vector<TAxisTick> AxisTicks(const TTraceRecorder& rec, const TTraceViewport& vp, int spacing);

// "850 ms", "12.345 s", "2:03.500 min".
std::string FormatDuration(uint32_t ms);

// What a cursor shows: the sample's number, cycle and time, and every channel's value formatted
// as the watch window formats it.
struct TCursorReadout {
    bool Valid = false;
    int64_t Sample = 0;
    uint32_t Cycle = 0;
    uint32_t TimeMs = 0;
    std::vector<std::string> Values;
};
TCursorReadout ReadCursor(const TTraceRecorder& rec, int64_t sample);
// Between two cursors: "Δ 12 samples, 3 cycles, 30 ms".
std::string CursorDelta(const TTraceRecorder& rec, int64_t a, int64_t b);

} // namespace korvo
