/*
 * Runs the tests of a parsed scenario against a compiled program on a virtual clock. Bind resolves
 * every name of every test to an address and type once, turns times into cycle numbers and groups
 * each test's actions and checks by cycle; it also opens the plant once to find it and check the
 * clicks. Run executes one bound test on a freshly reset TSoftAG, cycle by cycle: releases, forces
 * and writes come before a cycle and the plant runs around it. After the cycle come the step
 * checks and the always, never and within checks, while a ring of recent values feeds the failure
 * table. Bind must succeed before Run, and the project given to Bind must outlive the runs.
 */
#include "scenario/scenario_runner.h"

#include "compiler/compile_error.h"
#include "compiler/literals.h"
#include "monitor/value_format.h"
#include "scenario/scenario_parser.h"
#include "softplc/force_target.h"
#include "visualization/picture_library.h"
#include "visualization/soft_plc_coupling.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace korvo {

namespace {

// A name of the test bound to a place in memory.
struct TBoundName {
    std::string Name; // as written
    // Byte address of the value; for a BOOL, Bit picks the bit within that byte.
    int32_t Adr = 0;
    uint8_t Bit = 0;
    int32_t Type = 0;     // elementary type reference
    bool Outside = false; // a direct address: read through the outside view, as --print does
};

// NAME = VALUE with the value in the name's type.
struct TBoundValue {
    // Index into TBoundTest::Names, so repeated names share one entry.
    size_t Name = 0;
    // The value already in the name's type: the real's bits for REAL and LREAL, otherwise the
    // integer in S64.
    TUS64 Value{};
};

// A force ready for TSoftAG::Force, with the target and its value as an integer.
struct TBoundForce {
    TForceTarget Target;
    int64_t Value = 0;
};

// What happens before and after one cycle.
struct TCycleEvents {
    uint64_t Cycle = 0;
    // Applied before the cycle in the order Release, Force, Set; Expect is checked after it. Cycle
    // counts from 1, and each cycle has at most one entry.
    std::vector<TForceTarget> Release;
    std::vector<TBoundForce> Force;
    std::vector<TBoundValue> Set;
    std::vector<TBoundValue> Expect;
};

struct TWindow {
    // Cycle numbers, both inclusive. The window is met when all of Expect holds in any one cycle
    // between them.
    uint64_t From = 0, To = 0;
    std::vector<TBoundValue> Expect;
    std::string Span; // "0.60 s to 15.00 s"
};

// Here only negative type references are elementary types; TableIndex maps them to an IECTYPES
// index, and any other reference gives -1.
int32_t TypeIndexOf(int32_t type) {
    return type < 0 ? TableIndex(type) : -1;
}

int TypeBytes(int32_t type) {
    const int32_t t = TypeIndexOf(type);
    if (t < 0 || t >= IECTYPECOUNT)
        return 0;
    const int32_t bits = IECTYPES[size_t(t)].DataSize;
    // DataSize is in bits and rounded up to bytes: a 1-bit BOOL takes 1 byte and a 16-bit INT
    // takes 2. An unknown or sizeless type gives 0.
    return bits <= 0 ? 0 : (bits + 7) / 8;
}

bool IsReal(int32_t type) {
    return TypeIndexOf(type) == DT_REAL || TypeIndexOf(type) == DT_LREAL;
}

std::string FormatValue(const TBoundName& n, TUS64 v) {
    std::string s = GetValString(n.Type, DTDEC, n.Bit, v);
    if (s == "???" && IsReal(n.Type)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%g", RealValue(n.Type, v.U64));
        s = buf;
    }
    return s;
}

bool Holds(const TBoundName& n, TUS64 actual, TUS64 expected) {
    // A BOOL compares only its own bit of the first byte with bit 0 of the expected value.
    if (TypeIndexOf(n.Type) == DT_BOOL)
        return ((actual.Bytes[0] >> (n.Bit & 7)) & 1) == (expected.U64 & 1);
    if (IsReal(n.Type)) {
        // Equal to the precision of the type: a computed 0.1 + 0.2 matches 0.3.
        const double a = RealValue(n.Type, actual.U64), e = RealValue(n.Type, expected.U64);
        // The tolerance is relative but never tighter than absolute near zero. For an expected
        // 0.3, an LREAL may differ by up to 1e-12; for 1000, by up to 1e-9.
        const double eps = TypeIndexOf(n.Type) == DT_REAL ? 1e-6 : 1e-12;
        return a == e || std::fabs(a - e) <= eps * std::max(1.0, std::fabs(e));
    }
    const int bytes = TypeBytes(n.Type);
    // Other types compare only their own size. For an INT the mask is 0xFFFF, so whatever the
    // 64-bit read finds above the low 16 bits is ignored.
    const uint64_t mask = bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1;
    return ((actual.U64 ^ expected.U64) & mask) == 0;
}

// Takes milliseconds: 1500 gives "1.50 s".
std::string Seconds(uint64_t ms) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.2f s", double(ms) / 1000.0);
    return buf;
}

// Thrown while binding and caught in TScenarioRunner::Bind, which empties FTests and reports the
// failure.
struct TBindFailure {
    TScenarioPos Pos;
    std::string Reason;
};

// Gives "?" when the reference is not an elementary type.
std::string TypeName(int32_t type) {
    const int32_t t = TypeIndexOf(type);
    return t >= 0 && t < IECTYPECOUNT ? IECTYPES[size_t(t)].TypeName : "?";
}

} // namespace

struct TScenarioRunner::TBoundTest {
    std::string Name;
    // The number of cycles Run executes, at least 1.
    uint64_t Cycles = 1;
    std::vector<TBoundName> Names;
    std::vector<TCycleEvents> Events; // by cycle
    // The object and cycle of each click, kept so every Run can schedule them again on its own
    // plant.
    std::vector<std::pair<std::string, uint64_t>> Clicks;
    std::vector<TWindow> Windows;
    // Each inner vector is one group. An Always group fails when any entry differs; a Never group
    // fails when all its entries hold at once.
    std::vector<std::vector<TBoundValue>> Never, Always;

    // A name already bound returns its entry, so each name gets a single history column. A new
    // name goes through ResolveForceTarget to find its address, bit and type.
    size_t NameIndex(const TProjectDesc& project, const std::string& name, TScenarioPos pos) {
        for (size_t i = 0; i < Names.size(); ++i)
            if (Names[i].Name == name)
                return i;
        TForceTarget t;
        std::string error;
        if (!ResolveForceTarget(project, name, t, error))
            throw TBindFailure{pos, error};
        const int32_t ti = TypeIndexOf(t.DataType);
        // Strings and types without a byte size are refused, since values here are read, written
        // and compared as TUS64.
        if (ti < 0 || ti >= IECTYPECOUNT || ti == DT_STRING || TypeBytes(t.DataType) == 0)
            throw TBindFailure{pos, "'" + name + "' is of type " + TypeName(t.DataType) +
                                        ", which a scenario cannot read or write"};
        TBoundName n;
        n.Name = name;
        n.Adr = t.Adr;
        n.Bit = t.Bit;
        n.Type = t.DataType;
        // A name that starts with '%' is a direct address.
        n.Outside = !name.empty() && name[0] == '%';
        Names.push_back(n);
        return Names.size() - 1;
    }

    // Converts the written value to the name's type and refuses kinds that do not fit; every
    // refusal carries the value's position.
    TBoundValue Bind(const TProjectDesc& project, const TScenarioAssign& a) {
        TBoundValue b;
        b.Name = NameIndex(project, a.Name, a.Pos);
        const TBoundName& n = Names[b.Name];
        const TScenarioValue& v = a.Value;
        const int32_t ti = TypeIndexOf(n.Type);
        auto wrong = [&](const std::string& what) {
            return TBindFailure{v.Pos, "'" + a.Name + "' is " + TypeName(n.Type) + ": " + what};
        };
        using K = TScenarioValue::TKind;
        if (IsReal(n.Type)) {
            if (v.Kind == K::Real)
                b.Value.U64 = RealBits(n.Type, v.Real);
            else if (v.Kind == K::Int)
                b.Value.U64 = RealBits(n.Type, double(v.Int));
            else if (v.Kind == K::Literal) {
                char* end = nullptr;
                // A literal for a real must be one whole, finite number such as "1.5e3"; "1.5 m"
                // and "inf" are refused.
                const double d = std::strtod(v.Literal.c_str(), &end);
                if (end == v.Literal.c_str() || *end != '\0' || !std::isfinite(d))
                    throw wrong("'" + v.Literal + "' is no number");
                b.Value.U64 = RealBits(n.Type, d);
            } else {
                throw wrong("expected a number, not a boolean");
            }
            return b;
        }
        // Dates and times of day need a literal; a TOML date already arrives from the parser as
        // one (D#...).
        if (IsDateType(n.Type) && v.Kind != K::Literal)
            throw wrong(std::string("write a literal such as ") + (n.Type == TR_DATE ? "\"D#2024-01-15\""
                                                                   : n.Type == TR_TIME_OF_DAY
                                                                       ? "\"TOD#12:30:00\""
                                                                       : "\"DT#2024-01-15-12:30:00\""));
        int64_t value = 0;
        if (v.Kind == K::Bool) {
            if (ti != DT_BOOL)
                throw wrong("expected a number, not a boolean");
            value = v.Bool ? 1 : 0;
        } else if (v.Kind == K::Int) {
            // A bare integer has no unit, so a TIME needs a string, either a unit form such as
            // "5s" or an IL literal with '#'.
            if (ti == DT_TIME)
                throw wrong("write a duration such as \"T#5s\" or \"5s\"");
            value = v.Int;
        } else if (v.Kind == K::Real) {
            throw wrong("expected " + std::string(ti == DT_BOOL ? "a boolean" : "an integer") +
                        ", not a float");
        } else if (ti == DT_TIME && v.Literal.find('#') == std::string::npos) {
            // A TIME written without '#' uses the scenario time forms and is stored in
            // milliseconds: "1.5s" is 1500000 us and stores 1500, while "0.5ms" is 500 us and is
            // refused.
            uint64_t us = 0;
            std::string reason;
            if (!ParseScenarioTime(v.Literal, us, reason))
                throw wrong(reason);
            if (us % 1000 != 0)
                throw wrong("a TIME holds whole milliseconds");
            value = int64_t(us / 1000);
        } else {
            std::string error;
            // Other strings, IL literals such as T#2s among them, go to ParseForceValue with the
            // name's type.
            if (!ParseForceValue(n.Type, v.Literal, value, error))
                throw wrong(error);
        }
        // A BOOL allows only 0 and 1, so 2 is refused; other types are checked by
        // TSoftAG::CheckRange.
        if (ti == DT_BOOL ? (value != 0 && value != 1) : !TSoftAG::CheckRange(value, ti))
            throw wrong("value out of range");
        b.Value.S64 = value;
        return b;
    }

    // Finds or inserts the entry for a cycle, keeping Events sorted and unique by cycle. An insert
    // can move entries, so references taken earlier may no longer hold.
    TCycleEvents& At(uint64_t cycle) {
        auto it = std::lower_bound(Events.begin(), Events.end(), cycle,
                                   [](const TCycleEvents& e, uint64_t c) { return e.Cycle < c; });
        if (it == Events.end() || it->Cycle != cycle) {
            TCycleEvents e;
            e.Cycle = cycle;
            it = Events.insert(it, std::move(e));
        }
        return *it;
    }
};

namespace {

// The cycle that runs at time Us: cycle K runs at (K - 1) x tick; a time between two cycles
// names the next.
uint64_t CycleAt(uint64_t us, uint32_t tickMs) {
    // With tick 10 ms, tickUs is 10000. Time 0 gives (0 + 9999) / 10000 + 1 = cycle 1, and 25000
    // us gives 3 + 1 = cycle 4, which runs at 30 ms, the first cycle not before 25 ms.
    const uint64_t tickUs = uint64_t(tickMs) * 1000;
    return (us + tickUs - 1) / tickUs + 1;
}

} // namespace

// An absolute plant path, or one next to the scenario file, is tried first; a relative name is
// then looked for in the data folder. The result is empty when neither exists.
std::string FindScenarioPlant(const std::string& scenarioPath, const std::string& plant) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(plant);
    if (p.is_relative())
        p = fs::path(scenarioPath).parent_path() / p;
    // With ec, the filesystem checks do not throw, and an error counts as not found.
    if (fs::is_regular_file(p, ec))
        return p.lexically_normal().string();
    const std::string data = FindVisDataDir();
    if (!data.empty() && fs::path(plant).is_relative() && fs::is_regular_file(fs::path(data) / plant, ec))
        return (fs::path(data) / plant).string();
    return {};
}

// Gives e.g. "PASS start (1 cycle)" or "FAIL start: " followed by the message.
std::string ScenarioResultLine(const TScenarioResult& r) {
    if (r.Passed())
        return "PASS " + r.Name + " (" + std::to_string(r.Cycles) + (r.Cycles == 1 ? " cycle)" : " cycles)");
    return "FAIL " + r.Name + ": " + r.Message;
}

// When the program does not compile, every test of the file gets the same CompileError result and
// no test runs.
std::vector<TScenarioResult> CompileErrorResults(const TScenarioFile& file, const std::string& compileError) {
    std::vector<TScenarioResult> out;
    for (const TScenarioTest& t : file.Tests) {
        TScenarioResult r;
        r.Name = t.Name;
        r.Outcome = TScenarioResult::TOutcome::CompileError;
        r.Message = "compile error: " + compileError;
        out.push_back(std::move(r));
    }
    return out;
}

TScenarioRunner::TScenarioRunner() = default;
TScenarioRunner::~TScenarioRunner() = default;

size_t TScenarioRunner::TestCount() const {
    return FTests.size();
}

const std::string& TScenarioRunner::TestName(size_t i) const {
    // at() throws std::out_of_range for an index past the bound tests.
    return FTests.at(i)->Name;
}

uint64_t TScenarioRunner::TestCycles(size_t i) const {
    return FTests.at(i)->Cycles;
}

bool TScenarioRunner::Bind(const TScenarioFile& file, const TProjectDesc& project, TScenarioError& error) {
    // Only the pointer is kept; Run reads the project through it.
    FProject = &project;
    FTickMs = file.TickMs;
    // Earlier tests and plant are dropped first, so a failed Bind leaves no tests.
    FTests.clear();
    FPlant.clear();
    error = TScenarioError{};
    error.File = file.Path;
    // A scenario needs a main PROGRAM POU to run.
    if (project.MainPOU < 0 || size_t(project.MainPOU) >= project.POUList.size()) {
        error.Reason = "the program has no PROGRAM";
        return false;
    }
    // The plant once, to find it and its clickable objects.
    TVirtualTickSource probeClock;
    // This probe controller and its clock are used only to open the plant and check clicks; each
    // Run builds its own.
    TSoftAG probe(probeClock);
    probe.Data->ProjectDesc = const_cast<TProjectDesc*>(&project);
    std::unique_ptr<THeadlessVis> vis;
    if (!file.Plant.empty()) {
        FPlant = FindScenarioPlant(file.Path, file.Plant);
        if (FPlant.empty()) {
            error.Reason = "plant '" + file.Plant + "' not found next to the file nor in the data folder";
            return false;
        }
        // A picture that cannot be loaded shows as missing; the plant's logic still runs.
        TPictureLoadHooks quiet;
        quiet.LogErr = [](const std::string&) {};
        quiet.ShowError = [](const std::string&, int) {};
        // When LoadPictures is false, no pictures are loaded.
        if (LoadPictures)
            LoadPicturesForVis(FPlant, quiet);
        vis = std::make_unique<THeadlessVis>(probe);
        if (!vis->Open(FPlant)) {
            error.Reason = "plant '" + file.Plant + "' not opened";
            // Only the first plant message is added to the reason.
            if (!vis->Messages().empty())
                error.Reason += ": " + vis->Messages().front();
            return false;
        }
    }
    try {
        for (const TScenarioTest& t : file.Tests) {
            auto b = std::make_unique<TBoundTest>();
            b->Name = t.Name;
            // With tick 10 ms and duration "1s", CycleAt gives 101, so the test runs 100 cycles,
            // at 0 to 990 ms. Without a duration, the last step or window decides, with a minimum
            // of 1.
            uint64_t last = t.DurationUs ? std::max<uint64_t>(1, CycleAt(t.DurationUs, FTickMs) - 1) : 1;
            for (const TScenarioStep& s : t.Steps) {
                if (s.Within) {
                    TWindow w;
                    // The cycles that run from FROM to TO; when none does, the one after FROM.
                    w.From = CycleAt(s.FromUs, FTickMs);
                    // To is the last cycle starting at or before TO: with tick 10 ms, ["0.6s",
                    // "15s"] gives From 61 and To 1501.
                    w.To = std::max(w.From, s.ToUs / (uint64_t(FTickMs) * 1000) + 1);
                    // Span is only for messages; dividing by 1000 gives Seconds its milliseconds
                    // and drops any microseconds.
                    w.Span = Seconds(s.FromUs / 1000) + " to " + Seconds(s.ToUs / 1000);
                    for (const auto& a : s.Expect)
                        w.Expect.push_back(b->Bind(project, a));
                    last = std::max(last, w.To);
                    b->Windows.push_back(std::move(w));
                    continue;
                }
                // An 'at' time becomes the cycle running at or just after it; a 'cycle' step uses
                // its number directly.
                const uint64_t k = s.ByCycle ? s.Cycle : CycleAt(s.AtUs, FTickMs);
                if (k > 1000000000)
                    throw TBindFailure{s.Pos, "the step lies beyond cycle 1000000000"};
                last = std::max(last, k);
                // Bind first: At() may move earlier entries.
                std::vector<TBoundValue> set, expect;
                std::vector<TBoundForce> force;
                std::vector<TForceTarget> release;
                for (const auto& a : s.Set)
                    set.push_back(b->Bind(project, a));
                for (const auto& a : s.Expect)
                    expect.push_back(b->Bind(project, a));
                for (const auto& a : s.Force) {
                    const TBoundValue v = b->Bind(project, a);
                    const TBoundName& n = b->Names[v.Name];
                    force.push_back(TBoundForce{TForceTarget{n.Adr, n.Bit, n.Type}, v.Value.S64});
                }
                for (const auto& name : s.Release) {
                    const TBoundName& n = b->Names[b->NameIndex(project, name, s.Pos)];
                    release.push_back(TForceTarget{n.Adr, n.Bit, n.Type});
                }
                for (const auto& object : s.Click) {
                    // Clicks go through the probe plant, so an unknown object is reported at bind
                    // time with the step's position.
                    if (!vis)
                        throw TBindFailure{s.Pos, "'click' needs a plant"};
                    std::string e;
                    if (!vis->ScheduleClick(object, k, e))
                        throw TBindFailure{s.Pos, e};
                    b->Clicks.emplace_back(object, k);
                }
                // Steps that land on the same cycle merge into one entry, with their actions
                // appended in step order.
                TCycleEvents& ev = b->At(k);
                ev.Set.insert(ev.Set.end(), set.begin(), set.end());
                ev.Expect.insert(ev.Expect.end(), expect.begin(), expect.end());
                ev.Force.insert(ev.Force.end(), force.begin(), force.end());
                ev.Release.insert(ev.Release.end(), release.begin(), release.end());
            }
            // never and always groups are bound after the steps and add their names to the same
            // Names table.
            for (const auto& group : t.Never) {
                b->Never.emplace_back();
                for (const auto& a : group)
                    b->Never.back().push_back(b->Bind(project, a));
            }
            for (const auto& group : t.Always) {
                b->Always.emplace_back();
                for (const auto& a : group)
                    b->Always.back().push_back(b->Bind(project, a));
            }
            // Cycles covers the duration, every at or cycle step and the end of every window.
            b->Cycles = last;
            FTests.push_back(std::move(b));
        }
    } catch (const TBindFailure& f) {
        // A failure in any test discards every test bound so far.
        FTests.clear();
        error.Pos = f.Pos;
        error.Reason = f.Reason;
        return false;
    }
    return true;
}

TScenarioResult TScenarioRunner::Run(size_t index) const {
    // Each call runs on its own controller with a virtual clock starting at 0, so runs share no
    // state.
    TVirtualTickSource clock(0);
    TSoftAG ag(clock);
    ag.Data->ProjectDesc = const_cast<TProjectDesc*>(FProject);
    return Run(index, ag, clock);
}

TScenarioResult TScenarioRunner::Run(size_t index, TSoftAG& ag, TVirtualTickSource& clock,
                                     uint64_t stopAfter) const {
    const TBoundTest& t = *FTests.at(index);
    const auto started = std::chrono::steady_clock::now();
    TScenarioResult r;
    r.Name = t.Name;

    // Breakpoints are switched off for the run, and the caller's set is restored at the end.
    const TBreakpoints* breakpoints = ag.Breakpoints();
    ag.SetBreakpoints(nullptr);
    // Every run starts from a reset controller in RUN mode.
    ag.ResetAll();
    ag.SetMode(MM_RUN);
    std::unique_ptr<THeadlessVis> vis;
    if (!FPlant.empty()) {
        vis = std::make_unique<THeadlessVis>(ag);
        vis->OnMessage = OnPlantMessage;
        std::string ignored;
        // Clicks were checked in Bind, so scheduling errors are ignored here; if the plant does
        // not open now, the test runs without its clicks.
        if (vis->Open(FPlant))
            for (const auto& [object, k] : t.Clicks)
                vis->ScheduleClick(object, k, ignored);
    }

    const std::vector<TBoundName>& names = t.Names;
    // Direct addresses are read through the IQ buffer view and other names through memory, each as
    // a 64-bit value at Adr.
    auto read = [&](const TBoundName& n) {
        return n.Outside ? ag.GetMemory_IQBuf64(n.Adr) : ag.GetMemory64(n.Adr);
    };
    auto holds = [&](const TBoundValue& v) { return Holds(names[v.Name], read(names[v.Name]), v.Value); };
    auto actual = [&](const TBoundValue& v) {
        return names[v.Name].Name + " = " + FormatValue(names[v.Name], read(names[v.Name]));
    };
    auto mismatch = [&](const std::vector<TBoundValue>& values) {
        std::string s;
        for (const TBoundValue& v : values)
            if (!holds(v)) {
                if (!s.empty())
                    s += "; ";
                TBoundName expected = names[v.Name];
                expected.Bit = 0; // a BOOL's expected value is held in bit 0
                s += actual(v) + ", expected " + FormatValue(expected, v.Value);
            }
        return s;
    };
    auto write = [&](const TBoundValue& v) {
        const TBoundName& n = names[v.Name];
        // Addresses below NUME + NUMA are written through the IQ buffer accessors, all others
        // through memory.
        const bool image = n.Adr < NUME + NUMA;
        auto get = [&](int32_t i) { return image ? ag.GetMemory_IQBuf(i) : ag.GetMemory(i); };
        auto put = [&](int32_t i, uint8_t b) { image ? ag.SetMemory_IQBuf(i, b) : ag.SetMemory(i, b); };
        // A BOOL changes only its own bit by read-modify-write, leaving the other bits of the byte
        // alone.
        if (TypeIndexOf(n.Type) == DT_BOOL) {
            const uint8_t b = get(n.Adr), mask = uint8_t(1u << (n.Bit & 7));
            put(n.Adr, (v.Value.U64 & 1) ? uint8_t(b | mask) : uint8_t(b & ~mask));
            return;
        }
        // Other types are written byte by byte from Value.Bytes, TypeBytes bytes starting at Adr.
        for (int i = 0; i < TypeBytes(n.Type); ++i)
            put(n.Adr + i, v.Value.Bytes[i]);
    };

    // The values of every name over the last cycles, for the table of a failure.
    std::vector<TUS64> history(kScenarioHistoryCycles * names.size());
    // historyCycle[slot] tells which cycle a slot holds; history stores names.size() values per
    // slot.
    std::array<uint64_t, kScenarioHistoryCycles> historyCycle{};
    size_t historyCount = 0;

    std::vector<bool> windowMet(t.Windows.size(), false);
    size_t next = 0; // next entry of t.Events
    // A non-zero stopAfter ends the run early, as ReplayScenarioTest does; 0 runs the whole test.
    const uint64_t cycles = stopAfter ? std::min(stopAfter, t.Cycles) : t.Cycles;
    auto fail = [&](uint64_t k, std::string message) {
        r.Outcome = TScenarioResult::TOutcome::Failed;
        r.FailCycle = k;
        r.Message = std::move(message);
    };
    auto when = [&](uint64_t k) {
        // Cycle k starts at (k - 1) ticks; with tick 10 ms, cycle 3 reads "at 0.02 s (cycle 3)".
        return "at " + Seconds((k - 1) * FTickMs) + " (cycle " + std::to_string(k) + ")";
    };

    uint64_t k = 1;
    for (; k <= cycles && r.Passed(); ++k) {
        // Events is sorted, so one index walks it; a cycle with no entry gets nullptr.
        const TCycleEvents* ev =
            next < t.Events.size() && t.Events[next].Cycle == k ? &t.Events[next++] : nullptr;
        if (ev) {
            // Releases come before forces and writes, so a step that releases and forces the same
            // target ends with it forced.
            for (const TForceTarget& f : ev->Release)
                ag.ReleaseForce(f.Adr, f.Bit, f.DataType);
            for (const TBoundForce& f : ev->Force)
                if (std::string e = ag.Force(f.Target.Adr, f.Target.Bit, f.Target.DataType, f.Value);
                    !e.empty())
                    fail(k, when(k) + ": " + e);
            for (const TBoundValue& v : ev->Set)
                write(v);
        }
        // A failed force stops the test before its cycle runs.
        if (!r.Passed())
            break;
        // A runtime error shows up as the controller's error counter growing during the cycle.
        const uint64_t errorsBefore = ag.RuntimeErrors;
        if (vis)
            vis->BeforeCycle(k);
        ag.Cycle();
        if (ag.RuntimeErrors != errorsBefore) {
            const auto& e = ag.LastRuntimeError();
            std::string where;
            // The place is the POU's name when it is compiled, otherwise its source file and line;
            // Line counts from 0, hence the + 1.
            if (e.POU >= 0 && size_t(e.POU) < FProject->POUList.size() && FProject->POUList[size_t(e.POU)]) {
                const TPOUDesc& pou = *FProject->POUList[size_t(e.POU)];
                if (pou.Compiled)
                    where = " in " + pou.POUName;
                else
                    where = " in file " + std::filesystem::path(pou.FileName).filename().string() +
                            " in line " + std::to_string(e.Line + 1);
            }
            fail(k, "runtime error " + when(k) + ": " + e.Message + where);
            // fail sets Failed, and the outcome is then overridden to RuntimeError, which the
            // JUnit report shows as an error.
            r.Outcome = TScenarioResult::TOutcome::RuntimeError;
        }
        if (vis)
            vis->AfterCycle(k);
        // The clock advances one tick after each cycle, so cycle k starts at (k - 1) ticks.
        clock.Advance(FTickMs);

        // Values are recorded after the cycle and before the checks, so a failing cycle is the
        // last row of the table.
        if (!names.empty()) {
            const size_t slot = historyCount % kScenarioHistoryCycles;
            historyCycle[slot] = k;
            for (size_t i = 0; i < names.size(); ++i)
                history[slot * names.size() + i] = read(names[i]);
            ++historyCount;
        }
        if (!r.Passed())
            break;
        // The checks run in this order: the step's expect, then always, never and within. The
        // first failure ends the test.
        if (ev && !ev->Expect.empty())
            if (std::string m = mismatch(ev->Expect); !m.empty()) {
                fail(k, when(k) + ": " + m);
                break;
            }
        for (const auto& group : t.Always)
            if (std::string m = mismatch(group); !m.empty()) {
                fail(k, "always violated " + when(k) + ": " + m);
                // This break leaves only the group loop; the r.Passed() check after it ends the
                // cycle loop.
                break;
            }
        if (!r.Passed())
            break;
        for (const auto& group : t.Never)
            if (std::all_of(group.begin(), group.end(), holds)) {
                std::string values;
                for (const TBoundValue& v : group)
                    values += (values.empty() ? "" : ", ") + actual(v);
                fail(k, "never violated " + when(k) + ": " + values);
                break;
            }
        if (!r.Passed())
            break;
        for (size_t w = 0; w < t.Windows.size(); ++w) {
            const TWindow& win = t.Windows[w];
            // A window is checked only on cycles From to To and only until it is met. It fails
            // only when cycle To passes without any cycle in which all of Expect held.
            if (windowMet[w] || k < win.From || k > win.To)
                continue;
            if (std::all_of(win.Expect.begin(), win.Expect.end(), holds))
                windowMet[w] = true;
            else if (k == win.To) {
                fail(k, "within " + win.Span + " not met " + when(k) + ": " + mismatch(win.Expect));
                break;
            }
        }
    }
    // A passing test reports the cycles it ran; a failing one reports the cycle it failed in.
    r.Cycles = r.Passed() ? cycles : r.FailCycle;

    if (!r.Passed() && historyCount > 0) {
        // cycle | time | one column per name
        const size_t rows = std::min(historyCount, kScenarioHistoryCycles);
        std::vector<std::vector<std::string>> table(rows + 1);
        table[0] = {"cycle", "time"};
        for (const TBoundName& n : names)
            table[0].push_back(n.Name);
        for (size_t row = 0; row < rows; ++row) {
            const size_t slot = (historyCount - rows + row) % kScenarioHistoryCycles;
            const uint64_t c = historyCycle[slot];
            auto& line = table[row + 1];
            line = {std::to_string(c), Seconds((c - 1) * FTickMs)};
            for (size_t i = 0; i < names.size(); ++i)
                line.push_back(FormatValue(names[i], history[slot * names.size() + i]));
        }
        std::vector<size_t> width(table[0].size(), 0);
        for (const auto& line : table)
            for (size_t c = 0; c < line.size(); ++c)
                width[c] = std::max(width[c], line[c].size());
        for (const auto& line : table) {
            std::string s = "  ";
            for (size_t c = 0; c < line.size(); ++c) {
                const std::string pad(width[c] - line[c].size(), ' ');
                // cycle and time are right-aligned and values left-aligned; every cell follows two
                // spaces, after a two-space indent.
                s += "  " + (c < 2 ? pad + line[c] : line[c] + pad);
            }
            // The padding of the last column is trimmed.
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
            r.History += s + "\n";
        }
    }
    // The plant is closed before the caller's breakpoints are restored.
    if (vis)
        vis.reset();
    ag.SetBreakpoints(breakpoints);
    // Seconds is the wall time of the run, not simulated time.
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

// Runs a test on the caller's controller up to the given cycle, where 0 counts as 1, then leaves
// the controller in step mode with its own tick source back.
TScenarioResult ReplayScenarioTest(const TScenarioRunner& runner, size_t index, uint64_t cycle, TSoftAG& ag) {
    ITickSource& own = ag.TickSource();
    const uint64_t span = std::max<uint64_t>(1, cycle) * runner.TickMs();
    // The temporary clock starts span before the controller's own count, so it ends where the own
    // clock stands once the run advances it span; with 5 cycles and tick 10, own 1000 gives a
    // start of 950. Unsigned subtraction wraps below zero.
    TVirtualTickSource clock(uint32_t(own.TickCount() - uint32_t(span))); // ticks wrap
    ag.SetTickSource(clock);
    TScenarioResult r = runner.Run(index, ag, clock, std::max<uint64_t>(1, cycle));
    // The own tick source is put back only after the run, because Run advances the clock it is
    // given.
    ag.SetTickSource(own);
    ag.SetMode(MM_STEP);
    return r;
}

} // namespace korvo
