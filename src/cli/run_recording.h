// Recordings of korvo-cli run: --vcd FILE streams every sample of the whole run (the analyzer's
// BOOL signals, or the --signals chosen, numeric ones as vectors), --vcd-depth N keeps only the
// newest N samples instead, --sampling cycle takes one sample per cycle, --csv FILE writes the
// logic analyzer's newest 500 steps.
#pragma once

#include "monitor/logic_analyzer.h"
#include "monitor/trace_recorder.h"
#include "monitor/vcd_writer.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace korvo::cli {

class TRunRecording {
public:
    // Takes one of the options above with its value; false when arg is not one of them. A bad
    // value gives error.
    bool TakeOption(const std::string& arg, const std::string* value, std::string& error);
    static bool IsOption(const std::string& arg);
    // After compiling, before the run: resolves the signals, opens the files and registers the
    // recorders with the soft PLC. "" or the message (nothing stays registered then).
    std::string Start(const TProjectDesc& project, TSoftAG& ag);
    // After the run (also after a runtime error or a break): completes and writes the files,
    // removes the recorders. Messages go to stderr; false when a file could not be written.
    bool Finish();
    // The run did not take place: removes the recorders and leaves no file behind.
    void Cancel();

private:
    std::string FVcd, FCsv, FSignals;
    int FDepth = 0; // 0: stream the whole run
    bool FPerCycle = false;
    bool FSignalsGiven = false;
    TSoftAG* FAG = nullptr;
    std::unique_ptr<TLogicAnalyzer> FAnalyzer;
    std::unique_ptr<TTraceRecorder> FRing;
    std::unique_ptr<std::ofstream> FOut;
    std::unique_ptr<TVcdStream> FStream;
};

} // namespace korvo::cli
