// Analyzer costs: the soft PLC's speed with the trend recording of 15 signals (12 BOOL, 3
// numeric) sampled every step or once per cycle, against no recording; and the time to draw a
// full 1,000,000-sample recording at several zoom levels.
// Usage: analyzer_bench [seconds per measurement, default 0.5]
#include "compiler/compile_driver.h"
#include "monitor/logic_analyzer.h"
#include "monitor/trace_channels.h"
#include "monitor/trace_view.h"
#include "monitor/trend_session.h"
#include "softplc/soft_plc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace korvo;

namespace {

// CPU time of the calling thread in seconds, so time spent descheduled is not counted. Only the
// difference between two calls means anything.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Twelve BOOLs, three counters and some bit logic: a typical small control program.
std::string Program(int blocks) {
    // Declares B0..B11 and C1..C3, exactly the 15 names Channels resolves. If a declaration is
    // renamed, resolving fails and the process exits.
    std::string s = "PROGRAM PLANT\nVAR\n";
    for (int i = 0; i < 12; ++i)
        s += "    B" + std::to_string(i) + " : BOOL\n";
    s += "    C1 : INT\n    C2 : DINT\n    C3 : INT\nEND_VAR\n";
    // Each block adds 27 instructions, so Program(20) runs 540 per cycle. The MOD steps keep C1
    // below 1000 and C3 below 977. LDN B0 / ST B0 flips B0 once per block.
    for (int b = 0; b < blocks; ++b) {
        s +=
            "    LDN B0\n    ST B0\n    LD B0\n    AND B1\n    OR B2\n    ST B3\n    LD B3\n    XOR B4\n"
            "    ST B5\n    LD C1\n    ADD 1\n    MOD 1000\n    ST C1\n    LD C2\n    ADD 7\n    MOD 100000\n"
            "    ST C2\n    LD C1\n    GT 500\n    ST B6\n    LD B6\n    ANDN B7\n    ST B8\n    LD C3\n"
            "    ADD 3\n    MOD 977\n    ST C3\n";
    }
    return s + "END_PROGRAM\n";
}

// The standard library is compiled into the project before the POU is appended, so the program
// compiles against it. It returns false after printing when standard.il is missing or compilation
// fails.
bool Build(TProjectDesc& project, const std::string& text) {
    std::vector<std::string> lines;
    const std::string lib = FindStandardIL();
    if (lib.empty() || !ReadTextLines(lib, lines)) {
        std::fprintf(stderr, "standard.il not found\n");
        return false;
    }
    CompileStandardIL(project, lines);
    auto pou = std::make_unique<TPOUDesc>();
    pou->POUText = SplitLines(text);
    pou->FileName = "plant.il";
    project.POUList.push_back(std::move(pou));
    // Compile reports the failing POU, line and column through these. FormatCompileError turns
    // them into the printed message.
    int32_t p = -1, l = 0, c = 0;
    std::string msg;
    if (!Compile(project, p, l, c, msg)) {
        std::fprintf(stderr, "compile error: %s\n", FormatCompileError(project, p, l, c, msg).c_str());
        return false;
    }
    return true;
}

// Builds the list "B0,...,B11,C1,C2,C3". Failure ends the process because no measurement can run
// without channels.
std::vector<TTraceChannel> Channels(const TProjectDesc& project) {
    std::vector<TTraceChannel> ch;
    std::string error;
    std::string names;
    for (int i = 0; i < 12; ++i)
        names += "B" + std::to_string(i) + ",";
    names += "C1,C2,C3";
    if (!ResolveTraceChannels(project, names, ch, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return ch;
}

// The IDE's other observers, reduced to their delivery cost.
class TNoOpConnector final : public ISoftAGConnector {
public:
    // Every notification does nothing, so only the soft PLC's dispatch to an observer is measured.
    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override {}
    void NotifyStep(TCycle) override {}
    void NotifyCycle() override {}
    void NotifyCodeChange() override {}
};

// Instructions per second, alternating runs with and without the recorder so that both see the
// same machine; the best of `rounds` each.
void MeasureRecording(TProjectDesc& project, double seconds, int depth) {
    // The PLC clock moves only through ticks.Advance, by 5 per cycle, so timers see the same time
    // however fast the host is.
    TVirtualTickSource ticks;
    TSoftAG ag(ticks);
    ag.Data->ProjectDesc = &project;
    TTraceRecorder rec(ag);
    if (!rec.SetChannels(Channels(project)))
        std::exit(1);
    rec.SetDepth(depth);
    ag.Reset();
    ag.SetMode(MM_RUN);
    // Each observer registered for what it asks (as the IDE and korvo-cli register them).
    auto run = [&](ISoftAGConnector* c, uint32_t kinds) {
        if (c)
            ag.AddConnector(c, kinds);
        const uint64_t cmds0 = ag.ExecutedCmds;
        const double start = Now();
        double elapsed = 0;
        do {
            for (int i = 0; i < 20; ++i) {
                ag.Cycle();
                ticks.Advance(5);
            }
            elapsed = Now() - start;
        } while (elapsed < seconds);
        if (c)
            ag.RemoveConnector(c);
        return double(ag.ExecutedCmds - cmds0) / elapsed;
    };
    // This first run is discarded. It warms up the PLC and shows whether the program raises a
    // runtime error before anything is timed.
    run(nullptr, 0);
    if (ag.RuntimeErrors) {
        std::fprintf(stderr, "runtime error: %s\n", ag.LastRuntimeError().Message.c_str());
        std::exit(1);
    }
    const int rounds = 5;
    TNoOpConnector noop;
    TLogicAnalyzer classic(ag);
    classic.UpdateSignalList();
    double none = 0, observed = 0, step = 0, cycle = 0, steps = 0;
    // One round runs all five setups in turn, and each keeps its best rate. This way drift on the
    // machine affects every setup alike.
    for (int r = 0; r < rounds; ++r) {
        none = std::max(none, run(nullptr, 0));
        observed = std::max(observed, run(&noop, NOTIFY_STEP));
        steps = std::max(steps, run(&classic, TLogicAnalyzer::NOTIFICATIONS));
        // Notifications() is read after the sampling change so that the subscription matches the
        // new mode.
        rec.SetSampling(TTraceSampling::PerStep);
        step = std::max(step, run(&rec, rec.Notifications()));
        rec.SetSampling(TTraceSampling::PerCycle);
        cycle = std::max(cycle, run(&rec, rec.Notifications()));
    }
    auto row = [&](const char* name, double v) {
        // Shows the loss relative to no observer. For example, none = 100 M and v = 90 M prints
        // 10.0 %.
        std::printf("  %-34s %6.1f M instr/s  %5.1f %% below none\n", name, v / 1e6, 100 * (1 - v / none));
    };
    std::printf("soft PLC, 15 signals recorded (12 BOOL, 3 numeric), depth %d, best of %d\n", depth, rounds);
    std::printf("  %-34s %6.1f M instr/s\n", "no observer", none / 1e6);
    row("no-op observer of every step", observed);
    row("step picture (500 steps, 12 BOOLs)", steps);
    row("trend recorder, every step", step);
    row("trend recorder, once a cycle", cycle);
}

// The recorder is filled by writing memory and calling NotifyStep directly. No program runs and no
// project is attached.
void MeasureRedraw() {
    TVirtualTickSource ticks;
    TSoftAG ag(ticks);
    TTraceRecorder rec(ag);
    std::vector<TTraceChannel> ch;
    // The 12 BOOL channels are the bits of bytes 100 and 101. For example, i = 9 gives Adr 101,
    // Bit 1.
    for (int i = 0; i < 12; ++i) {
        TTraceChannel c;
        c.Name = "B" + std::to_string(i);
        c.Adr = 100 + i / 8;
        c.Bit = uint8_t(i % 8);
        ch.push_back(c);
    }
    // Three DINT channels at 120, 124 and 128, four bytes apart.
    for (int i = 0; i < 3; ++i) {
        TTraceChannel c;
        c.Name = "N" + std::to_string(i);
        c.Adr = 120 + 4 * i;
        c.DataType = TypeRef(DT_DINT);
        c.Kind = TTraceKind::Number;
        ch.push_back(c);
    }
    rec.SetChannels(ch);
    rec.SetDepth(1'000'000);
    uint32_t x = 12345;
    // 200,000 samples more than the depth, so the oldest 200,000 have been overwritten when
    // drawing starts.
    for (int k = 0; k < 1'200'000; ++k) { // wrapped
        // A linear congruential step. Its high bytes give the BOOL bit patterns of bytes 100 and
        // 101.
        x = x * 1103515245u + 12345u;
        ag.SetMemory(100, uint8_t(x >> 16));
        ag.SetMemory(101, uint8_t(x >> 24));
        for (int i = 0; i < 3; ++i)
            ag.SetMemory(120 + 4 * i, uint8_t((k >> (4 * i)) + (x >> 28)));
        // One sample in seven is delivered as DATAREAD, the rest as PROG.
        rec.NotifyStep(k % 7 == 0 ? DATAREAD : PROG);
    }
    std::vector<TTraceRow> rows;
    for (int i = 0; i < 15; ++i)
        rows.push_back(TTraceRow{i, 10 + 37 * i, i < 12 ? 15 : 60});
    TTraceRenderer renderer;
    TTracePicture pic;
    const int width = 1600;
    std::printf("\nredraw of a full 1,000,000-sample recording, 15 rows, %d pixels wide\n", width);
    struct Zoom {
        const char* name;
        double pps; // 0: fit all
    } zooms[] = {
        {"fit all", 0}, {"1 sample per pixel", 1}, {"15 pixels per sample", 15}, {"64 pixels/sample", 64}};
    double worst = 0;
    for (const Zoom& z : zooms) {
        TTraceViewport vp;
        vp.SetWidth(width);
        vp.FitAll(rec.First(), rec.Total());
        // Zooms relative to the fit-all scale. If fitting gives p pixels per sample, the factor is
        // z.pps / p, centred on the middle pixel.
        if (z.pps > 0)
            vp.ZoomAt(width / 2.0, z.pps / vp.PixelsPerSample(), rec.First(), rec.Total());
        // This render is not timed, so the 20 timed renders below reuse buffers already grown to
        // size.
        renderer.Render(rec, vp, rows, pic); // buffers sized
        const int n = 20;
        double maxMs = 0, sum = 0;
        for (int i = 0; i < n; ++i) {
            const double t0 = Now();
            renderer.Render(rec, vp, rows, pic);
            const double ms = (Now() - t0) * 1000;
            maxMs = std::max(maxMs, ms);
            sum += ms;
        }
        worst = std::max(worst, maxMs);
        std::printf("  %-22s mean %6.2f ms  max %6.2f ms  (%zu segments)\n", z.name, sum / n, maxMs,
                    pic.Segs.size());
    }
    // Reports the slowest single render of all zoom levels, next to a 16 ms frame.
    std::printf("  worst %.2f ms (budget 16 ms)\n", worst);
}

} // namespace

int main(int argc, char** argv) {
    // atof yields 0 for non-numeric text, and then every measurement runs one batch only.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    TProjectDesc project;
    if (!Build(project, Program(20)))
        return 1;
    // The same measurement at the default depth and at 1,000,000 samples, to show whether depth
    // changes recording cost.
    MeasureRecording(project, seconds, TRACE_DEFAULT_DEPTH);
    MeasureRecording(project, seconds, 1'000'000);
    MeasureRedraw();
    return 0;
}
