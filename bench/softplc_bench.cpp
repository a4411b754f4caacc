// Soft PLC throughput: IL programs typical of PLC work, run as whole cycles in run mode, without
// connectors, with one no-op connector and with the observers the IDE attaches in run mode; the
// arithmetic loop also as native C++ for reference.
// Usage: softplc_bench [seconds per measurement, default 0.5] [none|noop|ide|system: only that row,
// for profiling] [--generic] [--cycles N]
// --generic runs every instruction on the generic path (the run loop without decoded code);
// --cycles N runs each measurement for N cycles instead (the same work every time, for
// instruction counts under valgrind --tool=callgrind).
#include "bench_programs.h"
#include "compiler/compile_driver.h"
#include "monitor/cycle_statistics.h"
#include "monitor/logic_analyzer.h"
#include "monitor/online_values.h"
#include "monitor/watch_model.h"
#include "softplc/soft_plc.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace korvo;
using namespace korvo::bench;

namespace {

bool gGeneric = false; // --generic
int gCycles = 0;       // --cycles N: each measurement runs N cycles (N/50 batches), whatever the time

// Thread CPU time: the figures do not depend on what else runs on the machine.
struct Clock {
    struct time_point {
        double s;
    };
    static time_point now() {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return {double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9};
    }
};
double Seconds(Clock::time_point from) {
    return Clock::now().s - from.s;
}

int32_t NativeArithmetic(int32_t n) {
    int32_t s = 0;
    for (int32_t i = 0; i < n; ++i)
        s = (s + i * 3) % 1000003;
    return s;
}

class NoOpConnector final : public ISoftAGConnector {
public:
    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override {}
    void NotifyStep(TCycle) override {}
    void NotifyCycle() override {}
    void NotifyCodeChange() override {}
};

// The observers the IDE has attached in run mode with every view open: the main window (which
// feeds the editor's online values), the hidden watch window, the logic analyzer and the
// performance window's statistics, each with the subscription it uses there.
struct IDEObservers {
    TOnlineValues online;
    TWatchModel watch;
    TLogicAnalyzer analyzer;
    TCycleStatistics stats;
    TSoftAG& ag;
    explicit IDEObservers(TSoftAG& softAG)
        : online(softAG), watch(softAG), analyzer(softAG), stats(softAG), ag(softAG) {
        ag.AddConnector(&online, NOTIFY_MODE | NOTIFY_POU | NOTIFY_STEP | NOTIFY_CODE);
        ag.AddConnector(&watch, watch.Notifications());
        ag.AddConnector(&analyzer, TLogicAnalyzer::NOTIFICATIONS);
        ag.AddConnector(&stats, TCycleStatistics::NOTIFICATIONS);
        analyzer.UpdateSignalList();
    }
    ~IDEObservers() {
        ag.RemoveConnector(&online);
        ag.RemoveConnector(&watch);
        ag.RemoveConnector(&analyzer);
        ag.RemoveConnector(&stats);
    }
};

enum class Observers { None, NoOp, IDE };

bool Build(TProjectDesc& project, const std::vector<std::string>& texts) {
    std::string lib = FindStandardIL();
    std::vector<std::string> lines;
    if (lib.empty() || !ReadTextLines(lib, lines)) {
        std::fprintf(stderr, "standard.il not found\n");
        return false;
    }
    CompileStandardIL(project, lines);
    for (size_t i = 0; i < texts.size(); ++i) {
        auto pou = std::make_unique<TPOUDesc>();
        pou->POUText = SplitLines(texts[i]);
        pou->FileName = "bench" + std::to_string(i) + ".il";
        project.POUList.push_back(std::move(pou));
    }
    int32_t p = -1, l = 0, c = 0;
    std::string msg;
    if (!Compile(project, p, l, c, msg)) {
        std::fprintf(stderr, "compile error: %s\n", FormatCompileError(project, p, l, c, msg).c_str());
        return false;
    }
    return true;
}

struct Result {
    double instrPerSec = 0, cyclesPerSec = 0, instrPerCycle = 0, usPerCycle = 0;
};

Result Measure(TProjectDesc& project, Observers observers, bool systemClock, double seconds) {
    TVirtualTickSource virt;
    TSoftAG ag(systemClock ? SystemTickSource() : static_cast<ITickSource&>(virt));
    ag.SetFastExecution(!gGeneric);
    NoOpConnector noop;
    ag.Data->ProjectDesc = &project;
    ag.Reset();
    std::unique_ptr<IDEObservers> ide;
    if (observers == Observers::NoOp)
        ag.AddConnector(&noop);
    else if (observers == Observers::IDE)
        ide = std::make_unique<IDEObservers>(ag);
    ag.SetMode(MM_RUN);
    for (int i = 0; i < 10; ++i) { // warm up, allocate CR levels
        ag.Cycle();
        virt.Advance(5);
    }
    if (ag.RuntimeErrors) {
        std::fprintf(stderr, "runtime error: %s\n", ag.LastRuntimeError().Message.c_str());
        std::exit(1);
    }
    const uint64_t cmds0 = ag.ExecutedCmds;
    uint64_t cycles = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        for (int i = 0; i < 50; ++i) {
            ag.Cycle();
            virt.Advance(5);
        }
        cycles += 50;
        elapsed = Seconds(start);
    } while (gCycles > 0 ? cycles < uint64_t(gCycles) : elapsed < seconds);
    if (ag.RuntimeErrors) {
        std::fprintf(stderr, "runtime error: %s\n", ag.LastRuntimeError().Message.c_str());
        std::exit(1);
    }
    if (observers == Observers::NoOp)
        ag.RemoveConnector(&noop);
    Result r;
    const double cmds = double(ag.ExecutedCmds - cmds0);
    r.instrPerSec = cmds / elapsed;
    r.cyclesPerSec = double(cycles) / elapsed;
    r.instrPerCycle = cmds / double(cycles);
    r.usPerCycle = 1e6 * elapsed / double(cycles);
    return r;
}

// The rows to measure; empty runs them all.
std::string gOnlyRow;

void Row(const char* label, const char* key, TProjectDesc& project, Observers observers, bool systemClock,
         double seconds) {
    if (!gOnlyRow.empty() && gOnlyRow != key)
        return;
    const Result r = Measure(project, observers, systemClock, seconds);
    std::printf("  %-17s %8.1f M instr/s %10.0f cycles/s %9.2f us/cycle %8.0f instr/cycle\n", label,
                r.instrPerSec / 1e6, r.cyclesPerSec, r.usPerCycle, r.instrPerCycle);
}

void Report(const char* name, TProjectDesc& project, double seconds) {
    std::printf("%s\n", name);
    Row("no connector", "none", project, Observers::None, false, seconds);
    Row("no-op connector", "noop", project, Observers::NoOp, false, seconds);
    Row("IDE observers", "ide", project, Observers::IDE, false, seconds);
    Row("system clock", "system", project, Observers::None, true, seconds);
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 0.5;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--generic") == 0)
            gGeneric = true;
        else if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            gCycles = std::atoi(argv[++i]);
        else if (positional++ == 0)
            seconds = std::atof(argv[i]);
        else
            gOnlyRow = argv[i];
    }
    std::printf("soft PLC benchmark, %.2f s per measurement, run mode, thread CPU time, virtual PLC clock "
                "unless noted%s\n\n",
                seconds, gGeneric ? ", generic path" : "");

    TProjectDesc bits;
    if (!Build(bits, {BitLogicProgram(435)}))
        return 1;
    Report("bit logic, S/R, jumps", bits, seconds);

    const int n = 1000;
    TProjectDesc arith;
    if (!Build(arith, {ArithmeticProgram(n)}))
        return 1;
    Report("integer arithmetic loop", arith, seconds);

    if (gOnlyRow.empty()) {
        // Same work natively; the interpreter's cycle checked against it.
        TVirtualTickSource virt;
        TSoftAG ag(virt);
        ag.SetFastExecution(!gGeneric);
        ag.Data->ProjectDesc = &arith;
        ag.Reset();
        ag.SetMode(MM_RUN);
        ag.Cycle();
        int32_t s = 0;
        for (const auto& v : arith.POUList[size_t(arith.MainPOU)]->VarList)
            if (v->VarName == "SUMV")
                s = ag.GetMemory64(v->MemAdr).S32;
        volatile int32_t sink = 0;
        volatile int32_t count = n;
        uint64_t loops = 0;
        const auto start = Clock::now();
        double elapsed = 0;
        do {
            for (int i = 0; i < 1000; ++i)
                sink = NativeArithmetic(count);
            loops += 1000;
            elapsed = Seconds(start);
        } while (gCycles > 0 ? loops < uint64_t(gCycles) : elapsed < seconds);
        const double nativeCycle = elapsed / double(loops);
        Result interp = Measure(arith, Observers::None, false, seconds);
        const double interpCycle = 1.0 / interp.cyclesPerSec;
        std::printf("  native C++        %8.2f us per %d iterations (result %s)\n", 1e6 * nativeCycle, n,
                    sink == s ? "matches" : "DIFFERS");
        std::printf("  interpreter/native time ratio: %.1f\n", interpCycle / nativeCycle);
    }

    TProjectDesc timers;
    if (!Build(timers, {TimersCountersProgram(20)}))
        return 1;
    Report("library timers and counters (20+20)", timers, seconds);

    TProjectDesc typical;
    if (!Build(typical, {TypicalProgram(17)}))
        return 1;
    Report("typical: bit logic, timers, counters", typical, seconds);

    TProjectDesc calls;
    if (!Build(calls, CallsProgram(500)))
        return 1;
    Report("FUNCTION and FUNCTION_BLOCK calls", calls, seconds);
    return 0;
}
