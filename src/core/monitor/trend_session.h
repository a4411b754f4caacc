// The analyzer's trend view as a whole, without the widget: the recording with its channels (the
// analyzer's BOOL signals plus the names the user added, found again after every compile), the
// row layout, the viewport, the two cursors and their texts. The panel turns mouse, wheel and
// key events into these calls and paints Picture().
#pragma once

#include "monitor/trace_recorder.h"
#include "monitor/trace_view.h"

#include <functional>
#include <string>
#include <vector>

namespace korvo {

namespace trend_geometry {
constexpr int FirstRowTop = 10;
constexpr int BoolHeight = 15; // high to low level, as in the step picture
constexpr int BoolPitch = 37;
constexpr int NumberHeight = 60;
constexpr int NumberPitch = 82;
constexpr int AxisBand = 30; // below the last row: the time axis
} // namespace trend_geometry

class TTrendSession final : public ISoftAGConnector {
public:
    // The owner registers the session as a connector and removes it before destroying it.
    explicit TTrendSession(TSoftAG& softAG);

    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override { FRec.NotifyPOUChange(); }
    void NotifyStep(TCycle WasCycle) override { FRec.NotifyStep(WasCycle); }
    void NotifyCycle() override {}
    void NotifyCodeChange() override { RebuildChannels(); }

    TTraceRecorder& Recorder() { return FRec; }
    const TTraceRecorder& Recorder() const { return FRec; }

    // A variable or direct address typed by the user; "" or the message. Kept over compiles.
    std::string AddSignal(const std::string& name);
    // Removes a channel the user added; false for the automatic ones.
    bool RemoveSignal(int channel);
    bool IsUserSignal(int channel) const;
    const std::vector<std::string>& UserSignals() const { return FUserNames; }
    // The automatic signals of the current program followed by the user's; clears the recording
    // when the channels changed.
    void RebuildChannels();

    // Rows, one per channel, and the height they need with the axis.
    const std::vector<TTraceRow>& Rows() const { return FRows; }
    int ContentHeight() const;
    // The channel whose row holds y; -1 for none.
    int ChannelAtY(int y) const;

    TTraceViewport& Viewport() { return FView; }
    const TTraceViewport& Viewport() const { return FView; }
    // After new samples: keeps the view inside (and, following, at the end of) the recording.
    void Track() { FView.Track(FRec.First(), FRec.Total()); }
    void ZoomAt(double x, double factor) { FView.ZoomAt(x, factor, FRec.First(), FRec.Total()); }
    void FitAll() { FView.FitAll(FRec.First(), FRec.Total()); }
    void ScrollTo(double left) { FView.ScrollTo(left, FRec.First(), FRec.Total()); }

    // Cursors: A (the readout) and B (the time between); -1 when not set.
    void SetCursor(int which, int64_t sample);
    void SetCursorAtX(int which, double x) { SetCursor(which, FView.SampleUnder(x)); }
    void MoveCursor(int which, int64_t by);
    int64_t Cursor(int which) const { return FCursor[which & 1]; }
    TCursorReadout Readout() const { return ReadCursor(FRec, FCursor[0]); }
    // "Sample 123 · cycle 45 · 1.250 s" for A, with the time to B when both are set.
    std::string CursorText() const;

    // The picture of the current view, redrawn on every call.
    const TTracePicture& Render();
    const TTracePicture& Picture() const { return FPicture; }

    // "1.2 MB" for the memory a depth takes with the present channels.
    std::string MemoryText(int depth) const;

    // The window hook: the channel list changed (a compile, a signal added or removed).
    std::function<void()> OnChannelsChanged;

private:
    void Layout();

    TSoftAG& FSoftAG;
    TTraceRecorder FRec;
    std::vector<std::string> FUserNames;
    std::vector<int> FUserChannel; // per channel: index into FUserNames, -1 for automatic ones
    std::vector<TTraceRow> FRows;
    TTraceViewport FView;
    TTraceRenderer FRenderer;
    TTracePicture FPicture;
    int64_t FCursor[2] = {-1, -1};
};

} // namespace korvo
