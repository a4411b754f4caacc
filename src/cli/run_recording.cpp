// Recordings of korvo-cli run.
#include "run_recording.h"

#include "monitor/trace_channels.h"

#include <cstdio>

namespace korvo::cli {

// Matches only the exact spellings; a form such as "--vcd=FILE" is not recognized, so it falls
// through to the caller's own option handling.
bool TRunRecording::IsOption(const std::string& a) {
    return a == "--vcd" || a == "--csv" || a == "--signals" || a == "--vcd-depth" || a == "--sampling";
}

// Returns true for every recognized option, even when the value is missing or bad, so the caller
// must test error rather than the result to detect a failure; a null value means the option had no
// following argument.
bool TRunRecording::TakeOption(const std::string& a, const std::string* value, std::string& error) {
    if (!IsOption(a))
        return false;
    if (!value) {
        error = a + (a == "--signals"     ? " needs a list of names"
                     : a == "--vcd-depth" ? " needs a number of samples"
                     : a == "--sampling"  ? " needs step or cycle"
                                          : " needs a file name");
        return true;
    }
    if (a == "--vcd") {
        FVcd = *value;
    } else if (a == "--csv") {
        FCsv = *value;
    } else if (a == "--signals") {
        FSignals = *value;
        FSignalsGiven = true;
    } else if (a == "--sampling") {
        // Any value other than "cycle" leaves FPerCycle false, so an invalid value also reports an
        // error and falls back to per-step sampling.
        if (*value != "step" && *value != "cycle")
            error = "invalid sampling '" + *value + "' (step or cycle)";
        FPerCycle = *value == "cycle";
    } else {
        const std::string& v = *value;
        long long n = 0;
        // Digits only, so a sign such as "-5" or "+5" is rejected. At most 9 digits keeps
        // std::stoll and the later int conversion in range: "1000000000" (10 digits) is rejected
        // before parsing.
        bool ok = !v.empty() && v.size() <= 9;
        for (char c : v)
            ok = ok && c >= '0' && c <= '9';
        if (ok)
            n = std::stoll(v);
        if (!ok || n < TRACE_MIN_DEPTH || n > TRACE_MAX_DEPTH)
            error = "invalid depth '" + v + "' (" + std::to_string(TRACE_MIN_DEPTH) + " to " +
                    std::to_string(TRACE_MAX_DEPTH) + " samples)";
        else
            FDepth = int(n);
    }
    return true;
}

std::string TRunRecording::Start(const TProjectDesc& project, TSoftAG& ag) {
    // Depth, signal choice and sampling only affect the VCD, so without --vcd they are an error.
    // For example "--csv a.csv --sampling cycle" stops here; "--signals" with an empty list also
    // counts, because FSignalsGiven is set.
    if (FVcd.empty() && (FSignalsGiven || FDepth > 0 || FPerCycle))
        return "--signals, --vcd-depth and --sampling need --vcd FILE";
    // Stored before any check can fail, so Cancel can still detach recorders. Connectors are only
    // added at the end, after every failing check, so an error return leaves nothing registered
    // with ag.
    FAG = &ag;
    std::vector<TTraceChannel> channels;
    if (FSignalsGiven) {
        std::string error;
        if (!ResolveTraceChannels(project, FSignals, channels, error))
            return "--signals: " + error;
    } else {
        channels = DefaultTraceChannels(project);
    }
    const TTraceSampling sampling = FPerCycle ? TTraceSampling::PerCycle : TTraceSampling::PerStep;
    // A positive depth selects the ring recorder, which keeps only the newest FDepth samples and
    // writes the file in Finish; otherwise samples are streamed to disk as the run goes.
    if (!FVcd.empty() && FDepth > 0) {
        FRing = std::make_unique<TTraceRecorder>(ag);
        if (!FRing->SetChannels(channels))
            return "--signals: at most " + std::to_string(TRACE_MAX_BOOLS) + " BOOL and " +
                   std::to_string(TRACE_MAX_NUMBERS) + " numeric signals";
        FRing->SetDepth(FDepth);
        FRing->SetSampling(sampling);
    } else if (!FVcd.empty()) {
        // Streamed through a temporary file that replaces FILE when the run is over.
        FOut = std::make_unique<std::ofstream>(FVcd + ".tmp", std::ios::binary | std::ios::trunc);
        // FOut is cleared so that Cancel, which deletes the temporary file only while FOut is set,
        // does not remove a file this object never created.
        if (!*FOut) {
            FOut.reset();
            return "Cannot write file " + FVcd;
        }
        // The stream writes into *FOut, so FOut must outlive it; Finish and Cancel release FStream
        // before FOut.
        FStream = std::make_unique<TVcdStream>(ag, *FOut, channels, sampling);
    }
    // The CSV analyzer is independent of the VCD choice and can run alongside either VCD recorder.
    if (!FCsv.empty())
        FAnalyzer = std::make_unique<TLogicAnalyzer>(ag);
    if (FRing) {
        ag.AddConnector(FRing.get(), FRing->Notifications());
        FRing->SetSubscriber(FRing.get());
    }
    if (FStream)
        ag.AddConnector(FStream.get(), TVcdStream::Notifications(sampling));
    if (FAnalyzer)
        ag.AddConnector(FAnalyzer.get(), TLogicAnalyzer::NOTIFICATIONS);
    return {};
}

// Each recorder is detached from the soft PLC before its output is completed, so no sample arrives
// while writing. A failure is reported and the remaining recorders are still finished.
bool TRunRecording::Finish() {
    bool ok = true;
    auto fail = [&](const std::string& e) {
        std::fprintf(stderr, "korvo-cli run: %s\n", e.c_str());
        ok = false;
    };
    if (FStream) {
        FAG->RemoveConnector(FStream.get());
        FStream->Finish();
        // Closing first flushes buffered data, so the stream state checked next also catches late
        // write errors.
        FOut->close();
        const std::string tmp = FVcd + ".tmp";
        // The rename happens only after a clean close, so an existing FILE is replaced only by a
        // complete recording; on any failure the temporary file is deleted and FILE is left as it
        // was.
        if (!*FOut || std::rename(tmp.c_str(), FVcd.c_str()) != 0) {
            std::remove(tmp.c_str());
            fail("Cannot write file " + FVcd);
        }
        FStream.reset();
        FOut.reset();
    }
    if (FRing) {
        FAG->RemoveConnector(FRing.get());
        // The ring recorder writes FVcd directly, with no temporary file.
        if (std::string e = ExportTraceVcd(FVcd, *FRing); !e.empty())
            fail(e);
        FRing.reset();
    }
    if (FAnalyzer) {
        FAG->RemoveConnector(FAnalyzer.get());
        if (std::string e = FAnalyzer->Export(FCsv, TExportFormat::Csv); !e.empty())
            fail(e);
        FAnalyzer.reset();
    }
    return ok;
}

void TRunRecording::Cancel() {
    // FAG is null if Start was never reached, and then nothing was registered.
    for (ISoftAGConnector* c :
         {static_cast<ISoftAGConnector*>(FStream.get()), static_cast<ISoftAGConnector*>(FRing.get()),
          static_cast<ISoftAGConnector*>(FAnalyzer.get())})
        if (c && FAG)
            FAG->RemoveConnector(c);
    // Released in the same order as in Finish: the stream before the ofstream it writes into.
    FStream.reset();
    if (FOut) {
        FOut.reset();
        // Only the temporary file exists in streaming mode; FVcd itself is never created on this
        // path.
        std::remove((FVcd + ".tmp").c_str());
    }
    FRing.reset();
    FAnalyzer.reset();
}

} // namespace korvo::cli
