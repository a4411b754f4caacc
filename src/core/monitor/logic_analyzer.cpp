// Logic analyzer connector.
#include "monitor/logic_analyzer.h"

#include <algorithm>

namespace korvo {

// FMetrics falls back to the analyzer's own fixed metrics. The callbacks are still empty here, so
// the initial updates notify no window.
TLogicAnalyzer::TLogicAnalyzer(TSoftAG& softAG, const ITextMetrics* metrics)
    : FSoftAG(softAG), FMetrics(metrics ? metrics : &FFixedMetrics) {
    UpdatePBHeights();
    Clear();
}

void TLogicAnalyzer::NotifyStep(TCycle WasCycle) {
    // The sample is taken after the step, with WasCycle being the phase the step began in. Every
    // phase except PROG sets the phase flag, and DATAREAD alone starts a cycle.
    const TAnalyzerSampler::TSample s = FSampler.Sample(*FSoftAG.Data);
    // This is read before Store. Once the ring is full its length no longer changes, so the
    // drawing is resized only while the ring fills.
    const bool growing = FRecording.ValidLength() < LA_BUFFER_LENGTH;
    FRecording.Store(s.Prog, s.IQ, WasCycle != PROG, WasCycle == DATAREAD);
    if (growing) [[unlikely]] {
        FDrawing.Resize(FRecording.ValidLength());
        FScrollToEnd = true;
    }
}

void TLogicAnalyzer::UpdateSignalList() {
    FSignals.Clear();
    FMaxLabelWidth = FMaxLabelHeight = 0;
    const TProjectDesc* project = FSoftAG.Data->ProjectDesc;
    // Without a project, a running POU or a valid source POU, the list stays empty.
    if (project && FSoftAG.RunningPOUNum > 0 && FSoftAG.GetSourcePOU() >= 0)
        FSignals = BuildSignalList(*project);
    // The sampler is rebuilt even from an empty list, so bytes of the old signals stop being
    // sampled.
    FSampler.Build(FSignals.Signals);
    for (const TSignalEntry& e : FSignals.Entries) {
        // The label column is sized to the widest and tallest name of all entries, ticked or not.
        FMaxLabelWidth = std::max(FMaxLabelWidth, FMetrics->TextWidth(e.Name));
        FMaxLabelHeight = std::max(FMaxLabelHeight, FMetrics->TextHeight(e.Name));
    }
    if (OnSignalListChanged)
        OnSignalListChanged();
    // Also without a program: the old rows must not stay in the picture.
    UpdatePBHeights();
}

void TLogicAnalyzer::SetTicked(int entry, bool ticked) {
    // An out-of-range entry is ignored, without a redraw.
    if (entry < 0 || entry >= FSignals.Count())
        return;
    FSignals.Entries[size_t(entry)].Ticked = ticked;
    UpdatePBHeights();
}

void TLogicAnalyzer::UpdatePBHeights() {
    std::vector<int> visible;
    // At most LA_MAX_SIGNALS rows, in entry order, with unticked entries closed up.
    for (int i = 0; i < FSignals.Count() && i < LA_MAX_SIGNALS; ++i)
        if (FSignals.Entries[size_t(i)].Ticked)
            visible.push_back(i);
    FDrawing.SetVisibleSignals(std::move(visible));
    UpdateDisplay();
}

void TLogicAnalyzer::Clear() {
    // The samples are forgotten, but the ring keeps its write position.
    FRecording.Clear();
    FDrawing.Resize(0);
    UpdateDisplay();
}

void TLogicAnalyzer::UpdateDisplay() {
    FDrawing.UpdateDisplay(FRecording);
    if (OnPictureChanged)
        OnPictureChanged();
}

std::vector<std::string> TLogicAnalyzer::VisibleNames() const {
    std::vector<std::string> names;
    // Drawing indices are entry indices, as UpdatePBHeights handed them over.
    for (int i : FDrawing.VisibleSignals())
        names.push_back(FSignals.Entries[size_t(i)].Name);
    return names;
}

std::vector<std::string> TLogicAnalyzer::SignalNames() const {
    std::vector<std::string> names;
    for (const TSignalEntry& e : FSignals.Entries)
        names.push_back(e.Name);
    return names;
}

std::string TLogicAnalyzer::Export(const std::string& path, TExportFormat format) const {
    // All entries are exported, not only the visible ones.
    return ExportRecording(path, format, FRecording, SignalNames());
}

} // namespace korvo
