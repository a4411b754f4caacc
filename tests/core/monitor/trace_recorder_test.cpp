// Trend recording: trigger positions, deep ring numbering, per-cycle sampling on a running
// program, readout texts, and VCD files checked by an independent reader.
#include "monitor/trace_channels.h"
#include "monitor/trace_recorder.h"
#include "monitor/trace_view.h"
#include "monitor/vcd_writer.h"

#include "project_fakes.h"
#include "views_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace korvo;

namespace {

// Byte addresses in PLC memory for the two bench channels; LEVEL takes two bytes (104 and 105), so
// it does not overlap A.
constexpr int32_t A_ADR = 100;     // BOOL at bit 0
constexpr int32_t LEVEL_ADR = 104; // INT

// Only Name, Adr and Bit are set; Kind and DataType keep TTraceChannel's defaults, while Number
// sets both.
TTraceChannel Bool(const std::string& name, int32_t adr, uint8_t bit = 0) {
    TTraceChannel c;
    c.Name = name;
    c.Adr = adr;
    c.Bit = bit;
    return c;
}

TTraceChannel Number(const std::string& name, int32_t adr, int32_t type) {
    TTraceChannel c;
    c.Name = name;
    c.Adr = adr;
    c.DataType = type;
    c.Kind = TTraceKind::Number;
    return c;
}

// Writes the low `bytes` bytes of v in little-endian order, lowest byte at adr: v = 300 with 2
// bytes stores 0x2C at adr and 0x01 at adr + 1; a negative v goes through uint64_t, so -1 stores
// 0xFF 0xFF.
void Poke(TSoftAG& ag, int32_t adr, int64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        ag.SetMemory(adr + i, uint8_t(uint64_t(v) >> (8 * i)));
}

// Members are built in declaration order, so Ticks must come before AG and AG before Rec, since
// each constructor takes the one before it; channel index 0 is A and 1 is LEVEL, the indices used
// by trigger settings and by BoolAt, NumberAt and ValueAt.
struct Bench {
    TVirtualTickSource Ticks;
    TSoftAG AG{Ticks};
    TTraceRecorder Rec{AG};

    Bench() { EXPECT_TRUE(Rec.SetChannels({Bool("A", A_ADR), Number("LEVEL", LEVEL_ADR, TypeRef(DT_INT))})); }
    // Samples k = from .. to-1 with A and LEVEL given by the functions, one program step each.
    void Feed(int from, int to, const std::function<bool(int)>& a, const std::function<int(int)>& level) {
        // Memory is written before NotifyStep, so sample k holds a(k) and level(k); no program
        // runs, and the recorder only sees these direct step notifications.
        for (int k = from; k < to; ++k) {
            Poke(AG, A_ADR, a(k) ? 1 : 0, 1);
            Poke(AG, LEVEL_ADR, level(k), 2);
            Rec.NotifyStep(PROG);
        }
    }
};

} // namespace

// With depth 100 and a 25% pre-trigger share, an edge at 60 keeps 35..134. With too little
// history, Start fills the ring after the edge (edge at 10: 0..99), while Stop keeps only the 75%
// share after it (0..84, count 85). With no edge, Start holds just the share (275..299) and Stop
// the whole ring (200..299). In the level cases, k - 100 and 200 - k both reach Level 50 at k =
// 150, so the kept range is 140..239.
TEST(TraceRecorder, TriggerPositions) {
    const auto never = [](int) { return false; };
    const auto zero = [](int) { return 0; };
    struct Case {
        const char* name;
        TTriggerMode mode;
        int channel; // 0 = A, 1 = LEVEL
        TTriggerEdge edge;
        int share;
        std::function<bool(int)> a;
        std::function<int(int)> level;
        int count;       // samples held after 300 fed (depth 100)
        int64_t first;   // number of the oldest one
        int64_t trigger; // -1: none
        TTriggerState state;
    };
    const std::vector<Case> cases = {
        {"start, edge at 60", TTriggerMode::Start, 0, TTriggerEdge::Rising, 25, [](int k) { return k >= 60; },
         zero, 100, 35, 60, TTriggerState::Done},
        {"stop, edge at 60", TTriggerMode::Stop, 0, TTriggerEdge::Rising, 25, [](int k) { return k >= 60; },
         zero, 100, 35, 60, TTriggerState::Done},
        {"start, early edge fills after it", TTriggerMode::Start, 0, TTriggerEdge::Rising, 25,
         [](int k) { return k >= 10; }, zero, 100, 0, 10, TTriggerState::Done},
        {"stop, early edge keeps the share after it", TTriggerMode::Stop, 0, TTriggerEdge::Rising, 25,
         [](int k) { return k >= 10; }, zero, 85, 0, 10, TTriggerState::Done},
        {"edge on the first sample", TTriggerMode::Start, 0, TTriggerEdge::Rising, 25,
         [](int) { return true; }, zero, 100, 0, 0, TTriggerState::Done},
        {"edge on the first sample, stop", TTriggerMode::Stop, 0, TTriggerEdge::Rising, 25,
         [](int) { return true; }, zero, 75, 0, 0, TTriggerState::Done},
        {"no edge: start keeps the share", TTriggerMode::Start, 0, TTriggerEdge::Rising, 25, never, zero, 25,
         275, -1, TTriggerState::Armed},
        {"no edge: stop keeps the ring", TTriggerMode::Stop, 0, TTriggerEdge::Rising, 25, never, zero, 100,
         200, -1, TTriggerState::Armed},
        {"falling edge", TTriggerMode::Start, 0, TTriggerEdge::Falling, 50, [](int k) { return k < 120; },
         zero, 100, 70, 120, TTriggerState::Done},
        {"no pre-trigger share", TTriggerMode::Start, 0, TTriggerEdge::Rising, 0,
         [](int k) { return k >= 60; }, zero, 100, 60, 60, TTriggerState::Done},
        {"level crossed upwards", TTriggerMode::Start, 1, TTriggerEdge::Rising, 10, never,
         [](int k) { return k - 100; }, 100, 140, 150, TTriggerState::Done},
        {"level crossed downwards", TTriggerMode::Start, 1, TTriggerEdge::Falling, 10, never,
         [](int k) { return 200 - k; }, 100, 140, 150, TTriggerState::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.Rec.SetDepth(100);
        // A is 0 when the trigger is armed, so in the "edge on the first sample" cases a high A at
        // sample 0 counts as a rising edge.
        Poke(b.AG, A_ADR, 0, 1); // the state at arming
        Poke(b.AG, LEVEL_ADR, c.level(0), 2);
        TTriggerSettings t;
        t.Mode = c.mode;
        t.Channel = c.channel;
        t.Edge = c.edge;
        t.Level = 50;
        t.PreTriggerShare = c.share;
        b.Rec.SetTrigger(t);
        b.Feed(0, 300, c.a, c.level);
        EXPECT_EQ(b.Rec.Count(), c.count);
        EXPECT_EQ(b.Rec.First(), c.first);
        EXPECT_EQ(b.Rec.TriggerSample(), c.trigger);
        EXPECT_EQ(b.Rec.TriggerState(), c.state);
        // Channel 1 is LEVEL; in the A-triggered cases level is zero everywhere, so the check only
        // has force in the level cases.
        if (c.trigger >= 0) { // the sample at the mark is the one that fired
            EXPECT_EQ(b.Rec.ValueAt(c.trigger, 1), double(c.level(int(c.trigger))));
        }
    }
}

TEST(TraceRecorder, HighFromTheStartIsNoRisingEdgeAndRearmClears) {
    Bench b;
    b.Rec.SetDepth(20);
    // A is already high when the trigger is armed, so samples 0..4 are not an edge. A falls at 5
    // and rises at 12, which fires; the 50% share of depth 20 keeps 10 samples before it, so First
    // is 2, and capture ends at 21 with 22 samples taken.
    Poke(b.AG, A_ADR, 1, 1);
    TTriggerSettings t;
    t.Mode = TTriggerMode::Start;
    t.PreTriggerShare = 50;
    b.Rec.SetTrigger(t);
    b.Feed(
        0, 30, [](int k) { return k < 5 || k >= 12; }, [](int) { return 0; });
    EXPECT_EQ(b.Rec.TriggerSample(), 12);
    EXPECT_EQ(b.Rec.First(), 2);
    b.Feed(
        30, 40, [](int) { return true; }, [](int) { return 0; }); // done: nothing more
    // Total stays 22 after 10 more samples: once the capture is done, further steps are not
    // counted.
    EXPECT_EQ(b.Rec.Total(), 22);
    b.Rec.Rearm();
    EXPECT_EQ(b.Rec.TriggerState(), TTriggerState::Armed);
    EXPECT_EQ(b.Rec.Count(), 0);
    EXPECT_EQ(b.Rec.TriggerSample(), -1);
}

TEST(TraceRecorder, DeepRingWrapsAndKeepsNumbering) {
    Bench b;
    b.Rec.SetDepth(1'000'000);
    // The expected memory per sample is 8 + 1 + 4 + 4 + 8 = 25 bytes, which scales by the depth to
    // 25,000,000 bytes.
    EXPECT_EQ(b.Rec.MemoryBytes(), 1'000'000u * (8 + 1 + 4 + 4 + 8));
    // 2,500,003 samples wrap a 1,000,000 ring twice and then some, so First is 1,500,003; the
    // checked numbers include both ends of the held range and the three around 2,000,000, a
    // multiple of the depth.
    const int fed = 2'500'003;
    for (int k = 0; k < fed; ++k) {
        b.AG.SetMemory(A_ADR, uint8_t(k & 1));
        // k % 30000 never goes above 29999, so it fits an INT and reads back as n % 30000 exactly.
        Poke(b.AG, LEVEL_ADR, k % 30000, 2);
        b.Rec.NotifyStep(PROG);
    }
    EXPECT_EQ(b.Rec.Count(), 1'000'000);
    EXPECT_EQ(b.Rec.First(), fed - 1'000'000);
    EXPECT_EQ(b.Rec.Total(), fed);
    for (int64_t n : {b.Rec.First(), b.Rec.First() + 1, int64_t(1'999'999), int64_t(2'000'000),
                      int64_t(2'000'001), b.Rec.Total() - 1}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(b.Rec.Holds(n));
        EXPECT_EQ(b.Rec.BoolAt(n, 0), bool(n & 1));
        EXPECT_EQ(b.Rec.NumberAt(n, 1), double(n % 30000));
    }
    // Holds is true only for First <= n < Total.
    EXPECT_FALSE(b.Rec.Holds(b.Rec.First() - 1));
    EXPECT_FALSE(b.Rec.Holds(b.Rec.Total()));
    // After Clear, sample numbering restarts at 0.
    b.Rec.Clear();
    b.Feed(
        0, 3, [](int) { return true; }, [](int k) { return -k; });
    EXPECT_EQ(b.Rec.First(), 0);
    EXPECT_EQ(b.Rec.NumberAt(2, 1), -2.0);
    // A depth below TRACE_MIN_DEPTH is raised to it, and changing the depth discards the held
    // samples.
    b.Rec.SetDepth(5); // clamped up to the least depth; cleared
    EXPECT_EQ(b.Rec.Depth(), TRACE_MIN_DEPTH);
    EXPECT_EQ(b.Rec.Count(), 0);
    b.Feed(
        0, 13, [](int) { return true; }, [](int k) { return k; });
    EXPECT_EQ(b.Rec.Count(), TRACE_MIN_DEPTH);
    EXPECT_EQ(b.Rec.NumberAt(3, 1), 3.0);
}

TEST(TraceRecorder, ChannelLimitsAndResolution) {
    Bench b;
    std::vector<TTraceChannel> many;
    // One Bool more than TRACE_MAX_BOOLS, packed eight bits per byte from address 200 (i = 9 is
    // byte 201, bit 1).
    for (int i = 0; i < TRACE_MAX_BOOLS + 1; ++i)
        many.push_back(Bool("B" + std::to_string(i), 200 + i / 8, uint8_t(i % 8)));
    EXPECT_FALSE(b.Rec.SetChannels(many));
    // A refused channel list leaves the two bench channels in place.
    EXPECT_EQ(b.Rec.Channels().size(), 2u); // unchanged

    korvo::test::CompiledPLC plc;
    plc.Load({{"main.il", "PROGRAM MAIN\nVAR\n  X : BOOL\n  CNT : INT\n"
                          "  T1 : TON\nEND_VAR\n  LD X\n  ST X\nEND_PROGRAM\n"}});
    struct Name {
        const char* text;
        bool ok;
        TTraceKind kind;
        int32_t type;
        const char* error;
    };
    // Names are matched without regard to case and with spaces trimmed; a member of an instance
    // (T1.ET) resolves to its type, and direct addresses resolve to a WORD or BOOL. The bare
    // instance T1, an unknown name and an address past the memory all fail.
    const Name names[] = {
        {"x", true, TTraceKind::Bool, TR_BOOL, ""},
        {" cnt ", true, TTraceKind::Number, TypeRef(DT_INT), ""},
        {"T1.ET", true, TTraceKind::Number, TR_TIME, ""},
        {"%IW2", true, TTraceKind::Number, TypeRef(DT_WORD), ""},
        {"%QX0.1", true, TTraceKind::Bool, TR_BOOL, ""},
        {"T1", false, TTraceKind::Bool, 0, nullptr},
        {"NOPE", false, TTraceKind::Bool, 0, nullptr},
        {"%IW5000", false, TTraceKind::Bool, 0, nullptr},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.text);
        TTraceChannel c;
        std::string error;
        ASSERT_EQ(ResolveTraceChannel(plc.Proj, n.text, c, error), n.ok) << error;
        if (n.ok) {
            EXPECT_EQ(c.Kind, n.kind);
            EXPECT_EQ(c.DataType, n.type);
        } else {
            EXPECT_FALSE(error.empty());
            // A null or empty expected text means only that some error text must be given.
            if (n.error && *n.error) {
                EXPECT_EQ(error, n.error);
            }
        }
    }
    std::vector<TTraceChannel> list;
    std::string error;
    // The empty entry between the two commas is skipped, so three channels result; a list with
    // only commas and spaces is refused.
    EXPECT_TRUE(ResolveTraceChannels(plc.Proj, "X, CNT,,T1.Q", list, error)) << error;
    EXPECT_EQ(list.size(), 3u);
    list.clear();
    EXPECT_FALSE(ResolveTraceChannels(plc.Proj, " , ", list, error));
    EXPECT_EQ(error, "no signal names given");
}

TEST(TraceRecorder, PerCycleSamplingOfARunningProgram) {
    korvo::test::CompiledPLC plc;
    plc.Load({{"main.il", "PROGRAM MAIN\nVAR\n  CNT : DINT\n  ODD : BOOL\n  T : TIME\nEND_VAR\n"
                          "  LD CNT\n  ADD 1\n  ST CNT\n  MOD 2\n  EQ 1\n  ST ODD\n  LD CNT\n  MUL 1000\n"
                          "  DINT_TO_TIME\n  ST T\nEND_PROGRAM\n"}});
    TTraceRecorder rec(plc.AG);
    std::vector<TTraceChannel> channels = DefaultTraceChannels(plc.Proj);
    // CNT and T are appended after the default channel, so readout indices are 0 = ODD, 1 = CNT, 2
    // = T.
    ASSERT_EQ(channels.size(), 1u); // ODD
    std::string error;
    for (const char* n : {"CNT", "T"}) {
        TTraceChannel c;
        ASSERT_TRUE(ResolveTraceChannel(plc.Proj, n, c, error)) << error;
        channels.push_back(c);
    }
    ASSERT_TRUE(rec.SetChannels(channels));
    rec.SetSampling(TTraceSampling::PerCycle);
    // In PerCycle mode the recorder asks for NOTIFY_POU | NOTIFY_PHASE_STEP, as
    // AsksOnlyForWhatItUses checks.
    plc.AG.AddConnector(&rec, rec.Notifications()); // the phase steps are enough
    plc.AG.Reset();
    plc.AG.SetMode(MM_RUN);
    // Clearing after the reset and the mode change makes sample 0 the first cycle run here.
    rec.Clear();
    // Ticks advance after each cycle, so cycle n is stamped at 20 * n ms, with the first at 0.
    for (int k = 0; k < 50; ++k) {
        plc.AG.Cycle();
        plc.Ticks.Advance(20);
    }
    plc.AG.RemoveConnector(&rec);
    ASSERT_EQ(rec.Count(), 50);
    for (int64_t n : {0, 1, 49}) {
        SCOPED_TRACE(n);
        const TTraceSample s = rec.Sample(n);
        EXPECT_EQ(s.Cycle, uint32_t(n));
        EXPECT_EQ(s.TimeMs, uint32_t(20 * n));
        const TCursorReadout r = ReadCursor(rec, n);
        ASSERT_TRUE(r.Valid);
        // Each sample is taken after the program ran, so in cycle n CNT is n + 1, ODD is whether n
        // + 1 is odd, and T is (n + 1) * 1000 ms: t#1s for n = 0 and t#50s for n = 49.
        EXPECT_EQ(r.Values[0], (n + 1) % 2 ? "1" : "0");
        EXPECT_EQ(r.Values[1], std::to_string(n + 1));
        EXPECT_EQ(r.Values[2], n == 0 ? "t#1s" : n == 1 ? "t#2s" : "t#50s");
    }
    // From sample 2 to 40: 38 samples, 38 cycles and 38 * 20 = 760 ms.
    EXPECT_EQ(CursorDelta(rec, 40, 2), "\u0394 38 samples, 38 cycles, 760 ms");
    // 50 equals Total, one past the last held sample, so the readout is invalid.
    EXPECT_FALSE(ReadCursor(rec, 50).Valid);
}

TEST(TraceRecorder, AsksOnlyForWhatItUses) {
    Bench b;
    EXPECT_EQ(b.Rec.Notifications(), uint32_t(NOTIFY_POU | NOTIFY_STEP));
    b.Rec.SetSampling(TTraceSampling::PerCycle);
    EXPECT_EQ(b.Rec.Notifications(), uint32_t(NOTIFY_POU | NOTIFY_PHASE_STEP));
    b.Rec.SetEnabled(false); // a hidden view
    EXPECT_EQ(b.Rec.Notifications(), 0u);
    b.Rec.SetEnabled(true);
    // The recorder is connected for NOTIFY_CODE only; SetSubscriber then lets it add its own
    // kinds, and PerCycle sampling is still in force here.
    b.AG.AddConnector(&b.Rec, NOTIFY_CODE);
    b.Rec.SetSubscriber(&b.Rec, NOTIFY_CODE);
    EXPECT_EQ(b.AG.SubscribedKinds(), uint32_t(NOTIFY_POU | NOTIFY_PHASE_STEP | NOTIFY_CODE));
    TTriggerSettings t;
    t.Mode = TTriggerMode::Stop;
    // In Stop mode with a 100% pre-trigger share, the capture is complete at the trigger sample
    // itself, so there is nothing left to record after it.
    t.PreTriggerShare = 100;
    b.Rec.SetTrigger(t);
    b.Feed(
        0, 2, [](int k) { return k == 1; }, [](int) { return 0; });
    b.Rec.SetSampling(TTraceSampling::PerStep);
    // Setting the trigger again after switching to PerStep re-arms it, so the rise of A at sample
    // 1 completes a new capture.
    b.Rec.SetTrigger(t);
    b.Feed(
        0, 2, [](int k) { return k == 1; }, [](int) { return 0; });
    EXPECT_EQ(b.Rec.TriggerState(), TTriggerState::Done);
    EXPECT_EQ(b.AG.SubscribedKinds(), uint32_t(NOTIFY_CODE)) << "a complete capture hears no more steps";
    b.AG.RemoveConnector(&b.Rec);
}

TEST(TraceRecorder, ValueTextsAndDurations) {
    struct V {
        int32_t type;
        double value;
        const char* text;
    };
    const V values[] = {
        {TypeRef(DT_INT), -5, "-5"},
        {TypeRef(DT_WORD), 65535, "65535"},
        {TypeRef(DT_DINT), -2000000000, "-2000000000"},
        {TR_TIME, 1500, "t#1s500ms"},
        {TypeRef(DT_SINT), -128, "-128"},
    };
    for (const V& v : values) {
        TTraceChannel c = Number("V", 0, v.type);
        EXPECT_EQ(FormatTraceValue(c, v.value), v.text);
        // Memory form and back.
        EXPECT_EQ(TraceNumber(v.type, TraceRaw(v.type, v.value)), v.value);
    }
    EXPECT_EQ(TraceNumber(TypeRef(DT_REAL), TraceRaw(TypeRef(DT_REAL), 2.5)), 2.5);
    // A REAL reads as a number (whatever digits the value formatting chooses).
    EXPECT_EQ(std::stod(FormatTraceValue(Number("R", 0, TypeRef(DT_REAL)), -0.125)), -0.125);
    // Below 1000 ms the text is in ms; 12345 ms reads 12.345 s; 123005 ms is 2 minutes and 3.005
    // s, so it reads 2:03.005 min.
    EXPECT_EQ(FormatDuration(0), "0 ms");
    EXPECT_EQ(FormatDuration(999), "999 ms");
    EXPECT_EQ(FormatDuration(12345), "12.345 s");
    EXPECT_EQ(FormatDuration(123005), "2:03.005 min");
}

// ---------------------------------------------------------------------------------------------
// Files read back by GTKWave's converters (vcd2fst, fst2vcd): what they make of our VCD is what a
// viewer shows.

namespace {

bool HaveReader() {
    // `command -v` succeeds only if the tool is on PATH; the && chain returns 0 only when both
    // converters are found.
    return std::system("command -v vcd2fst >/dev/null 2>&1 && command -v fst2vcd >/dev/null 2>&1") == 0;
}

// A dump reduced to name -> (time -> value text) after a VCD -> FST -> VCD round trip.
std::map<std::string, std::map<uint64_t, std::string>> ReadBack(const std::filesystem::path& vcd) {
    // The FST file and the converted-back VCD are written next to the input file, named after it.
    const auto fst = vcd.string() + ".fst", back = vcd.string() + ".back";
    const std::string cmd = "vcd2fst " + vcd.string() + " " + fst + " >/dev/null 2>&1 && fst2vcd " + fst +
                            " > " + back + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(back);
    std::map<std::string, std::string> codeToName;
    std::vector<std::string> scope;
    std::map<std::string, std::map<uint64_t, std::string>> values;
    // Value-change lines belong to the latest "#time" line seen before them.
    uint64_t t = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string first;
        w >> first;
        if (first == "$scope") {
            std::string kind, name;
            w >> kind >> name;
            scope.push_back(name);
        } else if (first == "$upscope") {
            scope.pop_back();
        } else if (first == "$var") {
            std::string kind, bits, code, name;
            w >> kind >> bits >> code >> name;
            std::string path;
            for (const auto& s : scope)
                path += s + ".";
            // Each identifier code maps to the name of its variable, prefixed by the scope names
            // open at that point and joined by dots.
            codeToName[code] = path + name;
        } else if (!first.empty() && first[0] == '#') {
            t = std::stoull(first.substr(1));
        } else if (!first.empty() && (first[0] == 'b' || first[0] == 'r')) {
            std::string code;
            w >> code;
            // Vector ("b...") and real ("r...") changes carry the value first and the code second;
            // the value text is stored as is.
            values[codeToName[code]][t] = first;
        } else if (!first.empty() && (first[0] == '0' || first[0] == '1' || first[0] == 'x') &&
                   codeToName.count(first.substr(1))) {
            values[codeToName[first.substr(1)]][t] = first.substr(0, 1);
        }
    }
    return values;
}

// Vector values compare as numbers: a reader may write them with leading zeros.
std::string Bin(uint64_t v) {
    // The "=" prefix marks a decimal number, so Bin(5) equals Num("b101") and also
    // Num("b00000101").
    return "=" + std::to_string(v);
}
std::string Num(const std::string& text) {
    // Only strings of the form "b" plus digits are converted; scalar "0" and "1" and real "r..."
    // texts pass through unchanged.
    if (text.size() < 2 || text[0] != 'b')
        return text;
    return "=" + std::to_string(std::stoull(text.substr(1), nullptr, 2));
}

// The value a round-tripped signal holds at time t.
std::string At(const std::map<uint64_t, std::string>& changes, uint64_t t) {
    // upper_bound finds the first change after t, so the one before it is the last change at or
    // before t; before the first change the result is empty.
    auto it = changes.upper_bound(t);
    return it == changes.begin() ? std::string() : Num(std::prev(it)->second);
}

} // namespace

TEST(TraceVcd, VectorsAndRealsReadBackByGtkwave) {
    if (!HaveReader())
        GTEST_SKIP() << "vcd2fst/fst2vcd (package gtkwave) not installed";
    const korvo::testkit::ScratchDir scratch;
    const std::filesystem::path dir = scratch.str();
    TVirtualTickSource ticks;
    TSoftAG ag(ticks);
    TTraceRecorder rec(ag);
    // Writing 8 to byte 10 sets bit 3, the T1.Q bit; the five channels sit at separate addresses.
    ASSERT_TRUE(rec.SetChannels({Bool("T1.Q", 10, 3), Number("LEVEL", 20, TypeRef(DT_INT)),
                                 Number("%IW2", 2, TypeRef(DT_WORD)), Number("R", 24, TypeRef(DT_REAL)),
                                 Number("T1.ET", 28, TR_TIME)}));
    rec.SetDepth(50);
    const auto level = [](int k) { return (k * 37) % 200 - 100; };
    // Depth 50 keeps samples 30..79, and the export numbers time from the oldest held sample, so
    // sample k is read at time k - 30.
    for (int k = 0; k < 80; ++k) { // wraps: samples 30..79 are held
        ag.SetMemory(10, uint8_t((k / 3) % 2 ? 8 : 0));
        Poke(ag, 20, level(k), 2);
        // Poke keeps only the low 16 bits of k * 1000, so the expected value is truncated to
        // uint16_t in the same way.
        Poke(ag, 2, k * 1000, 2);
        float f = float(k) * 0.25f - 3.0f;
        uint32_t u;
        // The float's bit pattern is copied so that the four bytes at 24 hold the REAL; the round
        // trip through float makes the comparison exact.
        std::memcpy(&u, &f, 4);
        Poke(ag, 24, u, 4);
        Poke(ag, 28, k * 10, 4);
        ag.SetMode(MM_RUN);
        // A DATAREAD step comes every fifth sample, and the expected plc.cycle value at sample k
        // is k / 5.
        rec.NotifyStep(k % 5 == 0 ? DATAREAD : PROG);
    }
    const auto path = dir / "trend.vcd";
    ASSERT_EQ(ExportTraceVcd(path.string(), rec), "");
    auto v = ReadBack(path);
    // The dotted channel name T1.Q is exported as variable Q in a T1 scope nested under program.
    ASSERT_TRUE(v.count("program.T1.Q")) << "nested scope of an instance member";
    for (int k = 30; k < 80; ++k) {
        SCOPED_TRACE(k);
        const uint64_t t = uint64_t(k - 30);
        EXPECT_EQ(At(v["program.T1.Q"], t), (k / 3) % 2 ? "1" : "0");
        EXPECT_EQ(At(v["program.LEVEL"], t), Bin(uint16_t(level(k))));
        EXPECT_EQ(At(v["program.%IW2"], t), Bin(uint16_t(k * 1000)));
        EXPECT_EQ(std::stod(At(v["program.R"], t).substr(1)), double(float(k) * 0.25f - 3.0f));
        EXPECT_EQ(At(v["program.T1.ET"], t), Bin(uint32_t(k * 10)));
        EXPECT_EQ(At(v["plc.cycle"], t), Bin(uint64_t(k / 5)));
    }
}

// Runs 1,000,000 cycles through a stream whose output is only counted, and checks that resident
// memory grows by less than 2048 kB after a 10,000-cycle warm-up, so the stream does not keep past
// samples.
TEST(TraceVcd, WholeRunStreamsInFlatMemory) {
    korvo::test::CompiledPLC plc;
    plc.Load({{"main.il", "PROGRAM MAIN\nVAR\n  CNT : DINT\n  ODD : BOOL\n  LV AT %QW2 : INT\nEND_VAR\n"
                          "  LD CNT\n  ADD 1\n  ST CNT\n  MOD 2\n  EQ 1\n  ST ODD\n  LD CNT\n  MOD 1000\n"
                          "  DINT_TO_INT\n  ST LV\nEND_PROGRAM\n"}});
    std::vector<TTraceChannel> channels;
    std::string error;
    ASSERT_TRUE(ResolveTraceChannels(plc.Proj, "CNT,ODD,LV", channels, error)) << error;

    // Output counted and thrown away.
    struct TCounter : std::streambuf {
        // Each byte written is counted and then dropped; returning c and n reports every write as
        // successful to the ostream.
        uint64_t Bytes = 0;
        int overflow(int c) override {
            ++Bytes;
            return c;
        }
        std::streamsize xsputn(const char*, std::streamsize n) override {
            Bytes += uint64_t(n);
            return n;
        }
    } counter;
    std::ostream out(&counter);
    TVcdStream stream(plc.AG, out, channels, TTraceSampling::PerCycle);
    plc.AG.AddConnector(&stream);
    plc.AG.Reset();
    plc.AG.SetMode(MM_RUN);
    auto rssKb = [] {
        std::ifstream in("/proc/self/statm");
        // The second field of /proc/self/statm is the resident size in pages; multiplying by 4
        // gives kB for 4 KiB pages.
        long pages = 0, resident = 0;
        in >> pages >> resident;
        return resident * 4;
    };
    for (int k = 0; k < 10000; ++k)
        plc.AG.Cycle();
    const long before = rssKb();
    for (int k = 10000; k < 1'000'000; ++k)
        plc.AG.Cycle();
    const long after = rssKb();
    stream.Finish();
    plc.AG.RemoveConnector(&stream);
    EXPECT_EQ(stream.Samples(), 1'000'000u);
    // CNT changes in every cycle, so each cycle adds at least some output; the expectation is more
    // than 10 bytes per cycle.
    EXPECT_GT(counter.Bytes, 1'000'000u * 10); // every cycle changes N
    EXPECT_LT(after - before, 2048) << "kB grown while streaming";
}

TEST(TraceVcd, StreamedFileReadBackByGtkwave) {
    if (!HaveReader())
        GTEST_SKIP() << "vcd2fst/fst2vcd (package gtkwave) not installed";
    korvo::test::CompiledPLC plc;
    plc.Load({{"main.il", "PROGRAM MAIN\nVAR\n  CNT : INT\n  LAMP AT %QX0.0 : BOOL\nEND_VAR\n"
                          "  LD CNT\n  ADD 3\n  ST CNT\n  GT 10\n  ST LAMP\nEND_PROGRAM\n"}});
    std::vector<TTraceChannel> channels;
    std::string error;
    ASSERT_TRUE(ResolveTraceChannels(plc.Proj, "CNT,LAMP", channels, error)) << error;
    const korvo::testkit::ScratchDir scratch;
    const std::filesystem::path dir = scratch.str();
    const auto path = dir / "run.vcd";
    {
        std::ofstream out(path);
        TVcdStream stream(plc.AG, out, channels);
        plc.AG.AddConnector(&stream);
        plc.AG.Reset();
        plc.AG.SetMode(MM_RUN);
        for (int k = 0; k < 6; ++k)
            plc.AG.Cycle();
        stream.Finish();
        plc.AG.RemoveConnector(&stream);
    }
    auto v = ReadBack(path);
    // Per step: input phase, 5 instructions, output phase = 7 samples per cycle. CNT changes at the
    // ST of each cycle (step 3 of the cycle); Q in the program view at its ST, outside at the
    // output phase.
    EXPECT_EQ(At(v["program.CNT"], 0), Bin(0));
    // In cycle 0, CNT's ST is step 3, so CNT reads 3 at time 3; after six cycles of +3 it is 18 at
    // the last step of cycle 5 (7 * 5 + 6 = 41).
    EXPECT_EQ(At(v["program.CNT"], 3), Bin(3));
    EXPECT_EQ(At(v["program.CNT"], 7 * 5 + 6), Bin(18));
    // CNT first goes above 10 in cycle 3 (12 > 10), so LAMP turns on in the program view at its
    // ST, step 5 of that cycle (time 26), and outside one step later, at the output phase (time
    // 27).
    EXPECT_EQ(At(v["program.LAMP"], 7 * 3 + 4), "0");
    EXPECT_EQ(At(v["program.LAMP"], 7 * 3 + 5), "1");
    EXPECT_EQ(At(v["outside.LAMP"], 7 * 3 + 5), "0");
    EXPECT_EQ(At(v["outside.LAMP"], 7 * 3 + 6), "1");
    EXPECT_EQ(At(v["plc.cycle"], 7 * 5), Bin(5));
}
