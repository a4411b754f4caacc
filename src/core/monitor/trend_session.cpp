// The analyzer's trend view without the widget.
#include "monitor/trend_session.h"

#include "monitor/trace_channels.h"

#include <algorithm>
#include <cstdio>

namespace korvo {

using namespace trend_geometry;

TTrendSession::TTrendSession(TSoftAG& softAG) : FSoftAG(softAG), FRec(softAG) {
    RebuildChannels();
}

void TTrendSession::RebuildChannels() {
    std::vector<TTraceChannel> channels;
    std::vector<int> user;
    const TProjectDesc* project = FSoftAG.Data->ProjectDesc;
    // Channels are built only when the main POU index lies inside the POU list; otherwise the list
    // stays empty, so any channels the recorder has count as changed below.
    const bool program =
        project && project->MainPOU >= 0 && size_t(project->MainPOU) < project->POUList.size();
    if (program) {
        channels = DefaultTraceChannels(*project);
        // Automatic channels get -1 in the map; each resolved user name then appends its channel
        // and its index into FUserNames, which keeps both vectors the same length.
        user.assign(channels.size(), -1);
        for (size_t i = 0; i < FUserNames.size(); ++i) {
            TTraceChannel c;
            std::string error;
            // A name the new program lacks stays in the list and comes back with it.
            if (ResolveTraceChannel(*project, FUserNames[i], c, error)) {
                channels.push_back(c);
                user.push_back(int(i));
            }
        }
    }
    // Keep the user's scales of channels that stay.
    for (TTraceChannel& c : channels)
        for (const TTraceChannel& old : FRec.Channels())
            if (old.Name == c.Name && old.Kind == c.Kind) {
                // Matching on name and kind carries the scale settings over, so a rebuild after a
                // compile keeps a scale the user set.
                c.AutoScale = old.AutoScale;
                c.ScaleMin = old.ScaleMin;
                c.ScaleMax = old.ScaleMax;
            }
    bool same = channels.size() == FRec.Channels().size();
    for (size_t i = 0; same && i < channels.size(); ++i) {
        const TTraceChannel &a = channels[i], &b = FRec.Channels()[i];
        same = a.Name == b.Name && a.Adr == b.Adr && a.Bit == b.Bit && a.DataType == b.DataType;
    }
    FUserChannel = user;
    if (!same) {
        // Over the limits the newest user names are left out.
        while (!FRec.SetChannels(channels)) {
            channels.pop_back();
            FUserChannel.pop_back();
        }
        FCursor[0] = FCursor[1] = -1;
    }
    Layout();
    if (!same && OnChannelsChanged)
        OnChannelsChanged();
}

std::string TTrendSession::AddSignal(const std::string& nameIn) {
    const TProjectDesc* project = FSoftAG.Data->ProjectDesc;
    if (!project)
        return "Compile a program first.";
    TTraceChannel c;
    std::string error;
    if (!ResolveTraceChannel(*project, nameIn, c, error))
        return error;
    // A name is refused when it matches a recorded name or resolves to the same address, bit and
    // type, so two spellings of one location are not recorded twice.
    for (const TTraceChannel& have : FRec.Channels())
        if (have.Name == c.Name || (have.Adr == c.Adr && have.Bit == c.Bit && have.DataType == c.DataType))
            return "'" + c.Name + "' is recorded already.";
    // The per-kind limits are checked here so that a message is returned, instead of
    // RebuildChannels leaving the newest name out.
    int bools = 0, numbers = 0;
    for (const TTraceChannel& have : FRec.Channels())
        ++(have.Kind == TTraceKind::Bool ? bools : numbers);
    if ((c.Kind == TTraceKind::Bool && bools >= TRACE_MAX_BOOLS) ||
        (c.Kind == TTraceKind::Number && numbers >= TRACE_MAX_NUMBERS))
        return "No more signals of this kind can be recorded.";
    FUserNames.push_back(c.Name);
    RebuildChannels();
    return {};
}

bool TTrendSession::IsUserSignal(int channel) const {
    return channel >= 0 && size_t(channel) < FUserChannel.size() && FUserChannel[size_t(channel)] >= 0;
}

bool TTrendSession::RemoveSignal(int channel) {
    if (!IsUserSignal(channel))
        return false;
    // The rebuild renumbers the channels and the map, so channel indices held from before this
    // call no longer apply.
    FUserNames.erase(FUserNames.begin() + FUserChannel[size_t(channel)]);
    RebuildChannels();
    return true;
}

void TTrendSession::Layout() {
    FRows.clear();
    // Rows stack down from FirstRowTop by kind: a BOOL row followed by a numeric row get tops 10
    // and 47 and heights 15 and 60.
    int y = FirstRowTop;
    for (size_t i = 0; i < FRec.Channels().size(); ++i) {
        const bool isBool = FRec.Channels()[i].Kind == TTraceKind::Bool;
        FRows.push_back(TTraceRow{int(i), y, isBool ? BoolHeight : NumberHeight});
        y += isBool ? BoolPitch : NumberPitch;
    }
}

int TTrendSession::ContentHeight() const {
    if (FRows.empty())
        return FirstRowTop + AxisBand;
    const TTraceRow& last = FRows.back();
    // With one BOOL row this is 10 + 15 + 12 of margin + 30 of axis = 67.
    return last.Top + last.Height + 12 + AxisBand;
}

int TTrendSession::ChannelAtY(int y) const {
    // Each row also catches the 10 pixels above and below it; the 22-pixel gap between rows keeps
    // these bands apart, and the first match is returned.
    for (const TTraceRow& r : FRows)
        if (y >= r.Top - 10 && y <= r.Top + r.Height + 10)
            return r.Channel;
    return -1;
}

void TTrendSession::SetCursor(int which, int64_t sample) {
    if (FRec.Count() == 0) {
        FCursor[which & 1] = -1;
        return;
    }
    // The sample is clamped to the ones still held, so a sample past either end lands on the first
    // or the newest one; which & 1 picks A or B for any index.
    FCursor[which & 1] = std::clamp(sample, FRec.First(), FRec.Total() - 1);
}

void TTrendSession::MoveCursor(int which, int64_t by) {
    const int64_t at = FCursor[which & 1];
    if (at < 0) {
        // A cursor that is not set is first placed under the middle of the view instead of being
        // moved.
        SetCursor(which, FView.SampleUnder(FView.Width() / 2.0));
        return;
    }
    SetCursor(which, at + by);
    // Keep it in view.
    const int64_t c = FCursor[which & 1];
    const double x = FView.XOf(double(c));
    // With left 100, 15 px per sample and width 600, 40 samples show; moving to 140 gives x = 600,
    // so the view scrolls to 141 - 40 = 101, which puts the cursor's column at the right edge.
    if (x < 0)
        ScrollTo(double(c));
    else if (x + FView.PixelsPerSample() > FView.Width())
        ScrollTo(double(c + 1) - FView.VisibleSamples());
}

std::string TTrendSession::CursorText() const {
    std::string s;
    const TCursorReadout a = Readout();
    if (a.Valid)
        s = "A: sample " + std::to_string(a.Sample) + " \u00b7 cycle " + std::to_string(a.Cycle) +
            " \u00b7 " + FormatDuration(a.TimeMs);
    const TCursorReadout b = ReadCursor(FRec, FCursor[1]);
    if (b.Valid) {
        if (!s.empty())
            s += "    ";
        s += "B: sample " + std::to_string(b.Sample) + " \u00b7 cycle " + std::to_string(b.Cycle) +
             " \u00b7 " + FormatDuration(b.TimeMs);
        if (a.Valid)
            s += "    " + CursorDelta(FRec, a.Sample, b.Sample);
    }
    if (s.empty())
        s = "Click to place cursor A, Shift+click for cursor B";
    return s;
}

const TTracePicture& TTrendSession::Render() {
    // A cursor whose sample left the ring is gone.
    for (int64_t& c : FCursor)
        if (c >= 0 && !FRec.Holds(c))
            c = -1;
    FRenderer.Render(FRec, FView, FRows, FPicture);
    return FPicture;
}

std::string TTrendSession::MemoryText(int depth) const {
    int numbers = 0;
    for (const TTraceChannel& c : FRec.Channels())
        numbers += c.Kind == TTraceKind::Number;
    const double bytes = double(TTraceRecorder::MemoryFor(depth, numbers));
    char buf[32];
    // One decimal, in KB below 1 MiB and in MB above it: 524288 bytes give "512.0 KB", 3145728
    // give "3.0 MB".
    if (bytes < 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f KB", bytes / 1024);
    else
        std::snprintf(buf, sizeof buf, "%.1f MB", bytes / (1024 * 1024));
    return buf;
}

} // namespace korvo
