// Logic analyzer: recording ring and cycle numbering, signal list, trace primitives, export.
#include "monitor/analyzer_buffer.h"
#include "monitor/analyzer_signals.h"
#include "monitor/recording_export.h"
#include "monitor/trace_drawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace korvo;

namespace {

// One cycle as the soft PLC records it: input phase, n program steps, output phase.
void StoreCycle(TAnalyzerRecording& rec, int progSteps, uint16_t prog = 0, uint16_t iq = 0) {
    // Store takes (prog, iq, phase, cycleStart). A cycle is an input-phase sample that also starts
    // the cycle, then progSteps plain samples, then an output-phase sample. That makes progSteps +
    // 2 samples per cycle.
    rec.Store(prog, iq, true, true);
    for (int i = 0; i < progSteps; ++i)
        rec.Store(prog, iq, false, false);
    rec.Store(prog, iq, true, false);
}

TDrawOp Op(TDrawKind k, int x1, int y1, int x2, int y2, TRGB c, std::string t = {}) {
    return TDrawOp{k, x1, y1, x2, y2, c, std::move(t)};
}

// This keeps only the primitives of one kind, in their original order, so tests can compare lines
// or texts alone.
std::vector<TDrawOp> OfKind(const std::vector<TDrawOp>& ops, TDrawKind k) {
    std::vector<TDrawOp> r;
    for (const auto& o : ops)
        if (o.Kind == k)
            r.push_back(o);
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Recording

TEST(AnalyzerRecording, RingKeepsNewestSamplesInOrderAfterWrap) {
    TAnalyzerRecording rec;
    // The test stores 1234 samples whose values are masked to 15 bits, which is more than the ring
    // holds.
    for (int i = 0; i < 1234; ++i)
        rec.Store(uint16_t(i & 0x7FFF), uint16_t((i * 3) & 0x7FFF), false, false);
    ASSERT_EQ(rec.ValidLength(), LA_BUFFER_LENGTH);
    // The write pointer wraps, so it is the number of stores modulo the ring length. Overwritten
    // counts the samples dropped.
    EXPECT_EQ(rec.WritePtr(), 1234 % LA_BUFFER_LENGTH);
    EXPECT_EQ(rec.Overwritten(), 1234u - LA_BUFFER_LENGTH);
    // X counts from 1 at the oldest kept sample. Sample X holds store number 1234 -
    // LA_BUFFER_LENGTH + X - 1, so X = 1 is the first store not overwritten.
    for (int X = 1; X <= LA_BUFFER_LENGTH; ++X) {
        const int stored = 1234 - LA_BUFFER_LENGTH + X - 1;
        ASSERT_EQ(rec.Prog(X), stored & 0x7FFF) << X;
        ASSERT_EQ(rec.IQ(X), (stored * 3) & 0x7FFF) << X;
    }
}

TEST(AnalyzerRecording, SignalBitsDoNotLeakIntoFlags) {
    TAnalyzerRecording rec;
    // Only 15 signal bits are kept. An all-ones input reads back as 0x7FFF and sets neither the
    // phase flag nor the cycle-start flag.
    rec.Store(0xFFFF, 0xFFFF, false, false);
    EXPECT_EQ(rec.Prog(1), 0x7FFF);
    EXPECT_FALSE(rec.IsPhase(1));
    EXPECT_FALSE(rec.IsCycleStart(1));
    rec.Store(0, 0, true, false);
    EXPECT_TRUE(rec.IsPhase(2));
    EXPECT_EQ(rec.Prog(2), 0);
    EXPECT_EQ(rec.Buffer.Size, 1002);
}

// FirstCycleNo is the number of the first cycle that starts inside the kept samples.
TEST(AnalyzerRecording, CycleNumbersStayRightAfterWrap) {
    struct Case {
        int cycles, progSteps;
        int32_t firstCycleNo; // after recording
        int32_t cycleOfSample1, cycleOfLast;
    };
    // 4 samples per cycle: 150 cycles = 600 samples, 100 dropped = 25 whole cycles.
    // 6 samples per cycle: 90 cycles = 540 samples, 40 dropped = 6 cycles and 4 samples of the 7th.
    const Case cases[] = {
        {100, 2, 0, 0, 99}, // no wrap
        {150, 2, 25, 25, 149},
        {90, 4, 7, -1, 89},
    };
    for (const Case& c : cases) {
        TAnalyzerRecording rec;
        for (int i = 0; i < c.cycles; ++i)
            StoreCycle(rec, c.progSteps);
        EXPECT_EQ(rec.FirstCycleNo(), c.firstCycleNo) << c.cycles;
        EXPECT_EQ(rec.CycleOf(1), c.cycleOfSample1) << c.cycles;
        EXPECT_EQ(rec.CycleOf(rec.ValidLength()), c.cycleOfLast) << c.cycles;
    }
}

TEST(AnalyzerRecording, POUMarkGoesWithTheNextSampleOnlyAlsoWhenFull) {
    TAnalyzerRecording rec;
    // The mark waits until the next Store and attaches to that sample only.
    rec.MarkPOUChange();
    rec.Store(0, 0, false, false);
    rec.Store(0, 0, false, false);
    EXPECT_TRUE(rec.POUChanged(1));
    EXPECT_FALSE(rec.POUChanged(2));
    // These stores push the marked sample out of the ring.
    for (int i = 2; i < LA_BUFFER_LENGTH + 1; ++i)
        rec.Store(0, 0, false, false); // the marked sample drops out
    // Full ring: a pending mark must neither vanish nor land on the oldest sample.
    rec.MarkPOUChange();
    // While pending, the mark sits on no stored sample.
    EXPECT_FALSE(rec.POUChanged(1));
    rec.Store(0, 0, false, false);
    // After the Store, the mark is on the newest sample, X = LA_BUFFER_LENGTH, and not on the
    // oldest.
    EXPECT_TRUE(rec.POUChanged(LA_BUFFER_LENGTH));
    EXPECT_FALSE(rec.POUChanged(1));
}

TEST(AnalyzerRecording, ClearRestartsNumberingAtTheCurrentPosition) {
    TAnalyzerRecording rec;
    for (int i = 0; i < 130; ++i)
        StoreCycle(rec, 2); // wrapped, FirstCycleNo 5
    // Clear must leave the write position where it was; only the valid range and the numbering
    // reset.
    const int ptr = rec.WritePtr();
    rec.Clear();
    EXPECT_EQ(rec.ValidLength(), 0);
    EXPECT_EQ(rec.FirstCycleNo(), 0);
    EXPECT_EQ(rec.WritePtr(), ptr);
    // A sample stored before any cycle start has CycleOf -1.
    rec.Store(0, 0, false, false); // mid-cycle: no number yet
    // This one-step cycle adds 3 samples, numbered cycle 0, with prog value 1 in its program step.
    StoreCycle(rec, 1, 1);
    EXPECT_EQ(rec.ValidLength(), 4);
    EXPECT_EQ(rec.CycleOf(1), -1);
    EXPECT_EQ(rec.CycleOf(2), 0);
    EXPECT_EQ(rec.Prog(2), 1);
    // Slots outside the valid range that are overwritten do not count as dropped cycles.
    for (int i = 0; i < 100; ++i)
        StoreCycle(rec, 2);
    // 100 more cycles add 400 samples, reaching 404, which is still below the ring length. So no
    // valid sample is dropped and the numbering stays at 0.
    EXPECT_EQ(rec.FirstCycleNo(), 0);
}

// ---------------------------------------------------------------------------------------------
// Signal list

namespace {

struct ProjectBuilder {
    TProjectDesc project;

    // AddPOU appends a POU. For a function block it also adds a STRUCT type whose FB field is that
    // POU's index. A program becomes MainPOU. The library flag is stored in Compiled.
    TPOUDesc& AddPOU(const std::string& name, TPOUType type, bool library = false) {
        auto pou = std::make_unique<TPOUDesc>();
        pou->POUName = name;
        pou->POUType = type;
        pou->Compiled = library;
        project.POUList.push_back(std::move(pou));
        if (type == PTFUNCTION_BLOCK) {
            auto t = std::make_unique<TTypeDesc>();
            t->TypeName = name;
            t->DT_Type = TDT_Type::STRUCT;
            t->FB = int32_t(project.POUList.size() - 1);
            project.TypeList.push_back(std::move(t));
        }
        if (type == PTPROGRAM)
            project.MainPOU = int32_t(project.POUList.size() - 1);
        return *project.POUList.back();
    }
    // This returns the TypeList index, which GetTypeDesc takes as the type reference for values
    // from 0 up, or -1 when there is no such type.
    int32_t TypeOf(const std::string& fb) const {
        for (size_t i = 0; i < project.TypeList.size(); ++i)
            if (project.TypeList[i]->TypeName == fb)
                return int32_t(i);
        return -1;
    }
    static void Var(TPOUDesc& pou, const std::string& name, int32_t type, int32_t adr, TVarType vt = VTVAR,
                    uint8_t bit = 0) {
        auto v = std::make_unique<TVarDesc>();
        v->VarName = name;
        v->DataType = type;
        v->MemAdr = adr;
        v->BitAdr = bit;
        v->VarType = vt;
        pou.VarList.push_back(std::move(v));
    }
};

} // namespace

// Only BOOLs are taken, and at most 15 of them, the 15 signal bits a sample holds. The WORD is
// skipped, B15..B19 and IN3 fall past the limit, and B14 lies at 50 + 14 = 64.
TEST(SignalList, AtMostFifteenBoolsInDeclarationOrder) {
    ProjectBuilder b;
    TPOUDesc& main = b.AddPOU("MAIN", PTPROGRAM);
    ProjectBuilder::Var(main, "W", TypeRef(DT_WORD), 48);
    for (int i = 0; i < 20; ++i)
        ProjectBuilder::Var(main, "B" + std::to_string(i), TR_BOOL, 50 + i);
    ProjectBuilder::Var(main, "IN3", TR_BOOL, 0, VTVAR, 3); // AT %IX0.3
    TSignalList list = BuildSignalList(b.project);
    ASSERT_EQ(list.Count(), 15);
    EXPECT_EQ(list.Entries[0].Name, "B0");
    EXPECT_EQ(list.Entries[14].Name, "B14");
    EXPECT_EQ(list.Signals[14].MemAdr, 64);
    for (const auto& e : list.Entries)
        EXPECT_TRUE(e.Ticked);
}

TEST(SignalList, InstancesGiveDottedPathsAndLibraryInternalsStartUnticked) {
    ProjectBuilder b;
    TPOUDesc& ton = b.AddPOU("TON", PTFUNCTION_BLOCK, true); // standard library
    ProjectBuilder::Var(ton, "IN", TR_BOOL, 0, VTVAR_INPUT);
    ProjectBuilder::Var(ton, "PT", TypeRef(DT_TIME), 1, VTVAR_INPUT);
    ProjectBuilder::Var(ton, "Q", TR_BOOL, 5, VTVAR_OUTPUT);
    ProjectBuilder::Var(ton, "RUNNING", TR_BOOL, 6, VTVAR);
    TPOUDesc& rtrig = b.AddPOU("R_TRIG", PTFUNCTION_BLOCK, true);
    ProjectBuilder::Var(rtrig, "CLK", TR_BOOL, 0, VTVAR_INPUT);
    // EDGE is an instance declared inside a library block. The expected list below has no entry
    // for it.
    ProjectBuilder::Var(ton, "EDGE", b.TypeOf("R_TRIG"), 7, VTVAR); // internal instance: not entered
    TPOUDesc& inner = b.AddPOU("INNER", PTFUNCTION_BLOCK);
    ProjectBuilder::Var(inner, "X", TR_BOOL, 2, VTVAR);
    TPOUDesc& user = b.AddPOU("MYFB", PTFUNCTION_BLOCK);
    ProjectBuilder::Var(user, "IN", TR_BOOL, 0, VTVAR_INPUT);
    ProjectBuilder::Var(user, "Q", TR_BOOL, 1, VTVAR_OUTPUT);
    // SUB nests a user block inside MYFB, so its member appears as a two-level dotted path.
    ProjectBuilder::Var(user, "SUB", b.TypeOf("INNER"), 4, VTVAR);
    TPOUDesc& main = b.AddPOU("MAIN", PTPROGRAM);
    ProjectBuilder::Var(main, "T1", b.TypeOf("MYFB"), 60);
    ProjectBuilder::Var(main, "TIMER", b.TypeOf("TON"), 100);
    // Type reference 77 is past the type list, so GetTypeDesc has nothing to resolve and the
    // variable is skipped.
    ProjectBuilder::Var(main, "BROKEN", 77, 200); // type reference beyond the list: skipped
    ProjectBuilder::Var(main, "DONE", TR_BOOL, 48);

    TSignalList list = BuildSignalList(b.project);
    std::vector<std::tuple<std::string, int32_t, bool>> got;
    for (int i = 0; i < list.Count(); ++i)
        got.emplace_back(list.Entries[size_t(i)].Name, list.Signals[size_t(i)].MemAdr,
                         list.Entries[size_t(i)].Ticked);
    // A member's address is the instance base plus the member offset: T1 at 60 puts Q at 61, and
    // SUB at 4 with X at 2 gives 66. TIMER.PT is absent because it is a TIME. RUNNING, an internal
    // of a library block, starts unticked, while user blocks' internals start ticked.
    const std::vector<std::tuple<std::string, int32_t, bool>> want = {
        {"T1.IN", 60, true},     {"T1.Q", 61, true},     {"T1.SUB.X", 66, true},
        {"TIMER.IN", 100, true}, {"TIMER.Q", 105, true}, {"TIMER.RUNNING", 106, false},
        {"DONE", 48, true},
    };
    EXPECT_EQ(got, want);
}

TEST(SignalList, CyclicInstanceChainInBrokenProjectEnds) {
    ProjectBuilder b;
    TPOUDesc& fb = b.AddPOU("LOOP", PTFUNCTION_BLOCK);
    // Type 0 is LOOP's own type, so the instance chain never ends by itself. BuildSignalList must
    // stop and return nothing.
    ProjectBuilder::Var(fb, "SELF", 0, 0); // instance of itself
    TPOUDesc& main = b.AddPOU("MAIN", PTPROGRAM);
    ProjectBuilder::Var(main, "L", 0, 48);
    EXPECT_EQ(BuildSignalList(b.project).Count(), 0);
    // A MainPOU index past the POU list must also give an empty list rather than a read out of
    // bounds.
    b.project.MainPOU = 99;
    EXPECT_EQ(BuildSignalList(b.project).Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Trace primitives

TEST(TraceDrawing, FirstSamplesExactPrimitives) {
    TAnalyzerRecording rec;
    rec.MarkPOUChange();
    rec.Store(0, 0, true, true);   // input phase: output low everywhere
    rec.Store(1, 0, false, false); // program sets it: program view only
    rec.Store(1, 1, true, false);  // output phase: now outside as well
    TTraceDrawing d;
    d.SetVisibleSignals({0});
    // Samples are 15 px apart: sample X is drawn at x = 15 * (X - 1). The width is 100 * 15 + 20 =
    // 1520. One row gives a height of 13 + 37 = 50.
    d.Resize(3);
    d.UpdateDisplay(rec);
    ASSERT_EQ(d.BitmapHeight(), 50);
    ASSERT_EQ(d.BitmapWidth(), 1520);
    using namespace la_colors;
    const TRGB grey = OutsideOdd, white = ProgramOdd;
    // Each phase sample is hatched 15 px wide, centred on its x (-7..8 for x 0). The cycle number
    // sits 12 px above the bottom. In row 1 a high level is at y 10 and a low level at y 25. Each
    // program-view step ends with pixels at both levels of its x.
    const std::vector<TDrawOp> want = {
        Op(TDrawKind::Fill, 0, 0, 65, 50, Background),
        Op(TDrawKind::Hatch, -7, 0, 8, 35, Hatch),
        Op(TDrawKind::Text, 0, 38, 0, 0, Marks, "0"), // not cut at the left edge
        Op(TDrawKind::Line, -7, 0, -7, 35, Marks),    // POU change before sample 1
        Op(TDrawKind::Hatch, 23, 0, 38, 35, Hatch),
        // outside view: low, low, rises at the output phase
        Op(TDrawKind::Line, 0, 25, 15, 25, grey),
        Op(TDrawKind::Line, 15, 25, 30, 25, grey),
        Op(TDrawKind::Line, 30, 25, 30, 10, grey),
        Op(TDrawKind::Line, 30, 10, 45, 10, grey),
        // program view: starts at sample 1's own level, rises at sample 2
        Op(TDrawKind::Line, 0, 25, 15, 25, white),
        Op(TDrawKind::Pixel, 15, 10, 0, 0, white),
        Op(TDrawKind::Pixel, 15, 25, 0, 0, white),
        Op(TDrawKind::Line, 15, 25, 15, 10, white),
        Op(TDrawKind::Line, 15, 10, 30, 10, white),
        Op(TDrawKind::Pixel, 30, 10, 0, 0, white),
        Op(TDrawKind::Pixel, 30, 25, 0, 0, white),
        Op(TDrawKind::Line, 30, 10, 45, 10, white),
        Op(TDrawKind::Pixel, 45, 10, 0, 0, white),
        Op(TDrawKind::Pixel, 45, 25, 0, 0, white),
    };
    // The ops are compared in order, so any change in drawing order breaks this.
    EXPECT_EQ(d.TakeOps(), want);
    // After 3 samples the fill reached 3 * 15 + 20 = 65. DrawToWidth(3) is 55, which is the last
    // sample's x of 45 plus 10.
    EXPECT_EQ(d.Painted(), 3);
    EXPECT_EQ(d.DrawToWidth(3), 55);

    // Incremental: only the new sample, continuing from the last drawn level.
    rec.Store(0, 1, true, true);
    d.UpdateDisplay(rec);
    const std::vector<TDrawOp> more = d.TakeOps();
    ASSERT_FALSE(more.empty());
    // Only the fresh strip, from x 46 to 4 * 15 + 20 = 80, is cleared.
    EXPECT_EQ(more[0], Op(TDrawKind::Fill, 46, 0, 80, 50, Background));
    // Cycle numbers are placed 4 px left of their sample (45 - 4 = 41). Only the first one, at x
    // 0, is held at the edge.
    EXPECT_EQ(OfKind(more, TDrawKind::Text),
              (std::vector<TDrawOp>{Op(TDrawKind::Text, 41, 38, 0, 0, Marks, "1")}));
    // Traces: the last drawn sample again (the new hatching reaches into it), then the new one.
    const auto lines = OfKind(more, TDrawKind::Line);
    EXPECT_EQ(lines,
              (std::vector<TDrawOp>{
                  Op(TDrawKind::Line, 30, 25, 30, 10, grey), Op(TDrawKind::Line, 30, 10, 45, 10, grey),
                  Op(TDrawKind::Line, 45, 10, 60, 10, grey), Op(TDrawKind::Line, 30, 10, 45, 10, white),
                  Op(TDrawKind::Line, 45, 10, 45, 25, white), Op(TDrawKind::Line, 45, 25, 60, 25, white)}));
    EXPECT_EQ(more.back(), Op(TDrawKind::Pixel, 60, 25, 0, 0, white));
}

TEST(TraceDrawing, HeightsRowsAndAlternatingColours) {
    TTraceDrawing d;
    d.SetVisibleSignals({});
    // The height is 13 plus 37 per visible row. RowY(n) = 10 + 37 * (n - 1), and the low level of
    // a row is 15 below it.
    EXPECT_EQ(d.BitmapHeight(), 13);
    d.SetVisibleSignals({0, 4, 7});
    EXPECT_EQ(d.BitmapHeight(), 124);
    EXPECT_EQ(TTraceDrawing::RowY(1), 10);
    EXPECT_EQ(TTraceDrawing::RowY(3), 84);

    TAnalyzerRecording rec;
    // 0x0090 sets bits 4 and 7, so rows 2 and 3 are high in the program view: y 47 and 84. They
    // stay low outside: y 62 and 99.
    rec.Store(0x0090, 0x0000, false, false); // signals 4 and 7 high in the program view
    d.Resize(1);
    d.UpdateDisplay(rec);
    const auto lines = OfKind(d.TakeOps(), TDrawKind::Line);
    using namespace la_colors;
    // Rows alternate Odd and Even colours. Each row draws its outside line before its program
    // line.
    EXPECT_EQ(lines, (std::vector<TDrawOp>{
                         Op(TDrawKind::Line, 0, 25, 15, 25, OutsideOdd), // row 1: signal 0 low
                         Op(TDrawKind::Line, 0, 25, 15, 25, ProgramOdd),
                         Op(TDrawKind::Line, 0, 62, 15, 62, OutsideEven), // row 2: signal 4
                         Op(TDrawKind::Line, 0, 47, 15, 47, ProgramEven),
                         Op(TDrawKind::Line, 0, 99, 15, 99, OutsideOdd), // row 3: signal 7
                         Op(TDrawKind::Line, 0, 84, 15, 84, ProgramOdd),
                     }));
    // No visible signal: phase marks only, no trace.
    d.SetVisibleSignals({});
    d.UpdateDisplay(rec);
    EXPECT_TRUE(OfKind(d.TakeOps(), TDrawKind::Line).empty());
}

TEST(TraceDrawing, BitmapWidthGrowsInStepsOfHundredSamples) {
    TTraceDrawing d;
    // The width is 20 + 15 px per sample, with the sample count rounded up to a multiple of 100. 0
    // gives 20, 1..100 give 1520, 101 gives 3020, and 500 gives 7520.
    const std::pair<int, int> cases[] = {{0, 20}, {1, 1520}, {100, 1520}, {101, 3020}, {500, 7520}};
    for (auto [valid, width] : cases) {
        d.Resize(valid);
        EXPECT_EQ(d.BitmapWidth(), width) << valid;
    }
}

namespace {

// Paints primitives into a pixel array the way the window does (hatching as solid coverage,
// texts left out), so pictures built in different ways can be compared.
struct Raster {
    int w, h;
    std::vector<TRGB> px;
    // Every pixel starts in one colour, so pixels no op touches still compare equal between two
    // rasters.
    Raster(int width, int height) : w(width), h(height), px(size_t(width * height), TRGB{1, 2, 3}) {}
    void Set(int x, int y, TRGB c) {
        // Ops may reach past the edges, such as the hatch at x -7, so writes outside the raster
        // are dropped.
        if (x >= 0 && x < w && y >= 0 && y < h)
            px[size_t(y * w + x)] = c;
    }
    void Paint(const std::vector<TDrawOp>& ops) {
        for (const TDrawOp& o : ops) {
            switch (o.Kind) {
            case TDrawKind::Fill:
            case TDrawKind::Hatch:
                // Rectangles are half-open: X2 and Y2 are not painted.
                for (int y = o.Y1; y < o.Y2; ++y)
                    for (int x = o.X1; x < o.X2; ++x)
                        Set(x, y, o.Color);
                break;
            case TDrawKind::Line: {
                // dx and dy are -1, 0 or 1. Lines step one pixel per axis and stop before the end
                // point, so lines that meet do not paint the shared pixel twice.
                const int dx = (o.X2 > o.X1) - (o.X2 < o.X1), dy = (o.Y2 > o.Y1) - (o.Y2 < o.Y1);
                for (int x = o.X1, y = o.Y1; x != o.X2 || y != o.Y2; x += dx, y += dy)
                    Set(x, y, o.Color);
                break;
            }
            case TDrawKind::Pixel:
                Set(o.X1, o.Y1, o.Color);
                break;
            case TDrawKind::Scroll:
                // Scroll moves the picture X1 px left. Columns shifted in from the right get a
                // fixed colour, and the next Fill has to cover them.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        px[size_t(y * w + x)] = x + o.X1 < w ? px[size_t(y * w + x + o.X1)] : TRGB{9, 9, 9};
                break;
            default:
                break;
            }
        }
    }
};

} // namespace

TEST(TraceDrawing, IncrementalUpdatesGiveTheFullRedrawPicture) {
    TAnalyzerRecording rec;
    TTraceDrawing d;
    d.SetVisibleSignals({0, 2});
    // 87 = 13 + 2 * 37 for the two rows, and 7520 is wide enough for the largest width the Resize
    // calls can set.
    Raster incremental(7520, 87);
    int n = 0;
    // The chunks add up to 78 samples, fed in uneven batches so that many incremental edges get
    // drawn.
    for (int chunk : {1, 1, 2, 5, 3, 17, 1, 40, 8}) {
        for (int i = 0; i < chunk; ++i, ++n) {
            if (n % 7 == 3)
                rec.MarkPOUChange();
            // Phase flags fall where n % 6 is 0 or 5, and cycle starts where n % 6 is 0, mimicking
            // input and output phases.
            rec.Store(uint16_t((n * 5) % 7), uint16_t((n * 3) % 5), n % 6 == 0 || n % 6 == 5, n % 6 == 0);
        }
        d.Resize(rec.ValidLength());
        d.UpdateDisplay(rec);
        incremental.Paint(d.TakeOps());
    }
    TTraceDrawing fresh;
    fresh.SetVisibleSignals({0, 2});
    fresh.Resize(rec.ValidLength());
    fresh.UpdateDisplay(rec);
    Raster full(7520, 87);
    full.Paint(fresh.TakeOps());
    int differing = 0;
    for (size_t i = 0; i < full.px.size(); ++i)
        differing += !(full.px[i] == incremental.px[i]);
    // Every pixel must match a single full redraw of the same recording.
    EXPECT_EQ(differing, 0);
}

TEST(TraceDrawing, FullRingScrollsAndDrawsOnlyNewSamples) {
    TAnalyzerRecording rec;
    TTraceDrawing d;
    d.SetVisibleSignals({0, 1});
    for (int i = 0; i < 125; ++i)
        StoreCycle(rec, 2, uint16_t(i & 3), uint16_t((i >> 1) & 3)); // exactly full, cycles 0..124
    d.Resize(rec.ValidLength());
    d.UpdateDisplay(rec);
    Raster incremental(d.BitmapWidth(), d.BitmapHeight());
    incremental.Paint(d.TakeOps());
    // Nothing new: nothing drawn but the empty fill.
    d.UpdateDisplay(rec);
    // With no new sample, no cycle number is drawn.
    EXPECT_EQ(OfKind(d.TakeOps(), TDrawKind::Text).size(), 0u);

    // One more cycle of 4 samples drops the 4 oldest.
    StoreCycle(rec, 2, 3, 1); // 4 samples dropped, one cycle
    d.UpdateDisplay(rec);
    auto ops = d.TakeOps();
    ASSERT_FALSE(ops.empty());
    // The picture scrolls by 4 * 15 = 60 px. Only the strip after sample 496's x (7440) is
    // cleared, and the new cycle's number goes at 7440 - 4 in the bottom text line (87 - 12).
    EXPECT_EQ(ops[0], Op(TDrawKind::Scroll, 60, 0, 0, 0, la_colors::Background));
    EXPECT_EQ(ops[1], Op(TDrawKind::Fill, 496 * 15 + 1, 0, 7520, 87, la_colors::Background));
    EXPECT_EQ(OfKind(ops, TDrawKind::Text), (std::vector<TDrawOp>{Op(TDrawKind::Text, 496 * 15 - 4, 87 - 12,
                                                                     0, 0, la_colors::Marks, "125")}));
    incremental.Paint(ops);

    // Scrolling by uneven amounts gives the picture a full redraw of the same samples gives
    // (apart from the first sample's column, where the redraw starts the traces afresh).
    for (int steps : {1, 7, 130, 499}) {
        for (int i = 0; i < steps; ++i)
            rec.Store(uint16_t(i % 3), uint16_t(i % 5 == 0), i % 9 == 0, i % 18 == 0);
        d.UpdateDisplay(rec);
        incremental.Paint(d.TakeOps());
        TTraceDrawing fresh;
        fresh.SetVisibleSignals({0, 1});
        fresh.Resize(rec.ValidLength());
        fresh.UpdateDisplay(rec);
        Raster full(fresh.BitmapWidth(), fresh.BitmapHeight());
        full.Paint(fresh.TakeOps());
        int differing = 0;
        for (int y = 0; y < full.h; ++y)
            for (int x = 15; x < full.w; ++x)
                differing += !(full.px[size_t(y * full.w + x)] == incremental.px[size_t(y * full.w + x)]);
        EXPECT_EQ(differing, 0) << steps;
    }
    // More dropped than drawn: a full redraw again, numbered from the first cycle kept.
    for (int i = 0; i < 130; ++i)
        StoreCycle(rec, 2);
    d.UpdateDisplay(rec);
    ops = d.TakeOps();
    EXPECT_EQ(ops[0], Op(TDrawKind::Fill, 0, 0, 7520, 87, la_colors::Background));
    const auto texts = OfKind(ops, TDrawKind::Text);
    // The 500 samples after the full redraw make 125 whole cycles. The first number is held at x
    // 0, and the second is at 4 * 15 - 4 = 56.
    ASSERT_EQ(texts.size(), 125u);
    EXPECT_EQ(texts.front().Text, std::to_string(rec.FirstCycleNo()));
    EXPECT_EQ(texts.front().X1, 0);
    EXPECT_EQ(texts[1].X1, 4 * 15 - 4);
    EXPECT_EQ(std::stoi(texts.back().Text), rec.CycleOf(rec.ValidLength()));
}

TEST(TraceDrawing, LabelsRightAlignedPerRow) {
    // Each label box is 28 px wide from x 5 and spans its row from RowY to RowY + 15. The colours
    // alternate like the traces.
    const auto ops = SignalLabelOps({"A", "T1.Q"}, 28);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0], Op(TDrawKind::Label, 5, 10, 33, 25, la_colors::LabelOdd, "A"));
    EXPECT_EQ(ops[1], Op(TDrawKind::Label, 5, 47, 33, 62, la_colors::LabelEven, "T1.Q"));
}

// ---------------------------------------------------------------------------------------------
// Export

namespace {

// Minimal VCD reader: full dotted names of the variables and their values at every time.
struct VcdDump {
    std::map<std::string, std::string> nameOf;                  // code -> scope.path.name
    std::map<std::string, std::map<long, std::string>> changes; // name -> time -> value
    long endTime = -1;
    std::string timescale;

    // The value at time t is the last change at or before t. "?" means no value had been written
    // by then.
    std::string At(const std::string& name, long t) const {
        const auto& c = changes.at(name);
        auto it = c.upper_bound(t);
        return it == c.begin() ? "?" : std::prev(it)->second;
    }
};

// This reads the header up to $enddefinitions, joining nested scope names with dots. After that,
// "#" lines set the time, "b" lines give a vector value with its code as the next token, and any
// other token is a one-character value followed by the code.
VcdDump ReadVcd(const std::string& text) {
    VcdDump d;
    std::istringstream in(text);
    std::string tok;
    std::vector<std::string> scope;
    long now = 0;
    bool defs = true;
    while (in >> tok) {
        if (defs) {
            if (tok == "$scope") {
                std::string kind, name, end;
                in >> kind >> name >> end;
                scope.push_back(name);
            } else if (tok == "$upscope") {
                in >> tok;
                scope.pop_back();
            } else if (tok == "$var") {
                std::string kind, width, code, name, end;
                in >> kind >> width >> code >> name >> end;
                std::string full;
                for (const auto& s : scope)
                    full += s + ".";
                d.nameOf[code] = full + name;
            } else if (tok == "$timescale") {
                std::string a, b;
                in >> a >> b;
                d.timescale = a + " " + b;
                in >> tok;
            } else if (tok == "$enddefinitions") {
                in >> tok;
                defs = false;
            } else if (tok == "$version" || tok == "$comment") {
                while (in >> tok && tok != "$end") {
                }
            }
            continue;
        }
        if (tok[0] == '#') {
            now = std::stol(tok.substr(1));
            d.endTime = now;
        } else if (tok == "$dumpvars" || tok == "$end") {
        } else if (tok[0] == 'b') {
            std::string code;
            in >> code;
            d.changes[d.nameOf.at(code)][now] = tok.substr(1);
        } else {
            d.changes[d.nameOf.at(tok.substr(1))][now] = tok.substr(0, 1);
        }
    }
    return d;
}

} // namespace

TEST(RecordingExport, VcdReadsBackSampleBySample) {
    TAnalyzerRecording rec;
    rec.Store(0, 0, false, false); // before the first cycle start
    rec.MarkPOUChange();
    rec.Store(0, 0, true, true);   // cycle 0 input phase
    rec.Store(3, 0, false, false); // A and T1.Q set by the program
    rec.Store(3, 2, true, false);  // output phase passes T1.Q (an output) on
    rec.Store(1, 2, true, true);   // cycle 1
    std::ostringstream out;
    WriteVcd(out, rec, {"A", "T1.Q"});
    const VcdDump d = ReadVcd(out.str());
    EXPECT_EQ(d.timescale, "1 ns");
    EXPECT_EQ(d.endTime, 5);
    struct Row {
        long t;
        const char *a, *q, *aOut, *qOut, *phase, *pou, *cycle;
    };
    const Row rows[] = {
        {0, "0", "0", "0", "0", "0", "0", "x"}, {1, "0", "0", "0", "0", "1", "1", "0"},
        {2, "1", "1", "0", "0", "0", "0", "0"}, {3, "1", "1", "0", "1", "1", "0", "0"},
        {4, "1", "0", "0", "1", "1", "0", "1"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(d.At("program.A", r.t), r.a) << r.t;
        EXPECT_EQ(d.At("program.T1.Q", r.t), r.q) << r.t;
        EXPECT_EQ(d.At("outside.A", r.t), r.aOut) << r.t;
        EXPECT_EQ(d.At("outside.T1.Q", r.t), r.qOut) << r.t;
        EXPECT_EQ(d.At("plc.phase", r.t), r.phase) << r.t;
        EXPECT_EQ(d.At("plc.pou_change", r.t), r.pou) << r.t;
        EXPECT_EQ(d.At("plc.cycle", r.t), r.cycle) << r.t;
    }
}

TEST(RecordingExport, CsvAndAtomicFileWrite) {
    TAnalyzerRecording rec;
    rec.Store(0, 0, true, true);
    rec.Store(1, 0, false, false);
    std::ostringstream out;
    WriteCsv(out, rec, {"A"});
    // Samples are numbered from 1. The outside value of each signal follows its program value as a
    // separate column.
    EXPECT_EQ(out.str(), "sample,cycle,phase,pou_change,A,A (outside)\n"
                         "1,0,1,0,0,0\n"
                         "2,0,0,0,1,0\n");

    // The format is chosen by extension, ignoring case. A name without a dot falls back to VCD.
    EXPECT_EQ(ExportFormatFor("/x/rec.CSV"), TExportFormat::Csv);
    EXPECT_EQ(ExportFormatFor("/x/rec.vcd"), TExportFormat::Vcd);
    EXPECT_EQ(ExportFormatFor("csv"), TExportFormat::Vcd);

    const auto dir = std::filesystem::temp_directory_path() / "korvo_logicany_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "rec.csv").string();
    EXPECT_EQ(ExportRecording(path, TExportFormat::Csv, rec, {"A"}), "");
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), out.str());
    // The file is written through a ".tmp" path, and no such file may remain after a successful
    // export.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    const std::string bad = (dir / "no_such_dir" / "rec.vcd").string();
    // An unwritable target gives a message naming the path, not an exception.
    EXPECT_EQ(ExportRecording(bad, TExportFormat::Vcd, rec, {"A"}), "Cannot write file " + bad);
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// The analyzer as a connector of a stepped program

#include "monitor/logic_analyzer.h"

#include "softplc_il.h"
#include "views_util.h"

#include <algorithm>

namespace {

// START is copied to the output LAMP, to FLAG and into the user block P1. P1's result then drives
// a library TON, so one cycle holds steps in MAIN, in a user block and in a library call.
const char* const LA_MAIN_IL = R"(PROGRAM MAIN
VAR
    START AT %IX0.0 : BOOL
    LAMP AT %QX0.1 : BOOL
    FLAG : BOOL
    P1 : PULSE
    TIMER : TON
END_VAR
    LD START
    ST LAMP
    ST FLAG
    ST P1.GO
    CAL P1
    LD P1.DONE
    ST TIMER.IN
    CAL TIMER
END_PROGRAM
)";

const char* const LA_PULSE_IL = R"(FUNCTION_BLOCK PULSE
VAR_INPUT
    GO : BOOL
END_VAR
VAR_OUTPUT
    DONE : BOOL
END_VAR
    LD GO
    ST DONE
END_FUNCTION_BLOCK
)";

// These are the signal list indexes in declaration order, with instance members in place.
enum { S_START, S_LAMP, S_FLAG, S_GO, S_DONE, S_TIMER_IN, S_TIMER_Q, S_TIMER_RUNNING };

struct AnalyzerFixture : ::testing::Test {
    korvo::test::CompiledPLC plc;
    TLogicAnalyzer la{plc.AG};

    void SetUp() override {
        plc.Load({{"main.il", LA_MAIN_IL}, {"pulse.il", LA_PULSE_IL}});
        plc.AG.AddConnector(&la);
        // This sets bit 0 of input byte 0, the START input, before Reset.
        plc.AG.SetMemory_IQBuf(0, 1); // START pressed
        plc.AG.Reset();
        plc.AG.SetMode(MM_STEP);
    }
    void TearDown() override { plc.AG.RemoveConnector(&la); }

    // One Clock per sample; returns the (POU, line) each step stopped at.
    std::vector<std::pair<std::string, int32_t>> Steps(int n) {
        std::vector<std::pair<std::string, int32_t>> at;
        for (int i = 0; i < n; ++i) {
            plc.AG.Clock();
            at.emplace_back(plc.SourcePOUName(), plc.Line());
        }
        return at;
    }
    std::string Bits(int signal, bool program) const {
        std::string s;
        const TAnalyzerRecording& r = la.Recording();
        for (int X = 1; X <= r.ValidLength(); ++X)
            s += (program ? r.ProgBit(X, signal) : r.IQBit(X, signal)) ? '1' : '0';
        return s;
    }
    // The member-function pointer lets one helper turn any per-sample flag into a 0/1 string.
    std::string Marks(bool (TAnalyzerRecording::*f)(int) const) const {
        std::string s;
        for (int X = 1; X <= la.Recording().ValidLength(); ++X)
            s += (la.Recording().*f)(X) ? '1' : '0';
        return s;
    }
};

} // namespace

TEST_F(AnalyzerFixture, SignalsOfProgramInstancesAndLibraryBlock) {
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& e : la.Signals().Entries)
        got.emplace_back(e.Name, e.Ticked);
    // TIMER.PT is missing because it is a TIME. TIMER.RUNNING is listed but unticked.
    const std::vector<std::pair<std::string, bool>> want = {
        {"START", true},   {"LAMP", true},     {"FLAG", true},    {"P1.GO", true},
        {"P1.DONE", true}, {"TIMER.IN", true}, {"TIMER.Q", true}, {"TIMER.RUNNING", false},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(la.Signals().Signals[S_LAMP].MemAdr, 16);
    EXPECT_EQ(la.Signals().Signals[S_LAMP].BitAdr, 1);
    // Seven ticked rows give 13 + 7 * 37, which is 6 * 37 + 50. The label width matches the 13
    // characters of the longest name, TIMER.RUNNING, at 7 px each plus 10.
    EXPECT_EQ(la.Drawing().BitmapHeight(), 6 * 37 + 50);
    EXPECT_EQ(la.LabelColumnWidth(), 13 * 7 + 10);
}

TEST_F(AnalyzerFixture, SamplingAStepOfEachKind) {
    const auto at = Steps(13);
    // Where each Clock stopped: 6 enters the user block, 8 is back in the caller, 11 ends the
    // program (library block run as a whole), 12 is the output phase, 13 the next input phase.
    ASSERT_EQ(at[5], (std::pair<std::string, int32_t>{"PULSE", 7}));
    ASSERT_EQ(at[7], (std::pair<std::string, int32_t>{"MAIN", 13}));
    ASSERT_EQ(la.Recording().ValidLength(), 13);
    // Samples 12 and 13 are the output and input phases. Only 1 and 13 start cycles. POU changes
    // fall at 1, 6 (into PULSE), 8 (back to MAIN), 11 and 13.
    EXPECT_EQ(Marks(&TAnalyzerRecording::IsPhase), "1000000000011");
    EXPECT_EQ(Marks(&TAnalyzerRecording::IsCycleStart), "1000000000001");
    EXPECT_EQ(Marks(&TAnalyzerRecording::POUChanged), "1000010100101");
    // Input: the program sees it from the input phase on, the outside all along.
    EXPECT_EQ(Bits(S_START, true), "1111111111111");
    EXPECT_EQ(Bits(S_START, false), "1111111111111");
    // Output: program view at the step that wrote it, outside view from the output phase on.
    EXPECT_EQ(Bits(S_LAMP, true), "0011111111111");
    EXPECT_EQ(Bits(S_LAMP, false), "0000000000011");
    // A flag is the same in both views.
    EXPECT_EQ(Bits(S_FLAG, true), "0001111111111");
    EXPECT_EQ(Bits(S_FLAG, false), Bits(S_FLAG, true));
    EXPECT_EQ(Bits(S_DONE, true), "0000000111111");
    EXPECT_EQ(Bits(S_TIMER_IN, true), "0000000001111");
}

TEST_F(AnalyzerFixture, DirectOutputReachesTheOutsideViewAtOnce) {
    // With output byte 0 switched to direct, LAMP reaches the outside view at the step that writes
    // it, with no wait for the output phase.
    plc.AG.SetQDirect(0, 255);
    Steps(4);
    EXPECT_EQ(Bits(S_LAMP, true), "0011");
    EXPECT_EQ(Bits(S_LAMP, false), "0011");
}

TEST_F(AnalyzerFixture, ResetKeepsSamplesClearRestartsNumbering) {
    Steps(13);
    // Reset rebuilds the signal list from the reloaded project but keeps the samples already
    // recorded.
    plc.AG.Reset(); // rebuilds the signal list, keeps the recording
    EXPECT_EQ(la.Recording().ValidLength(), 13);
    EXPECT_EQ(la.Signals().Count(), 8);

    la.Clear();
    EXPECT_EQ(la.Recording().ValidLength(), 0);
    // After Clear the width falls back to 20, the empty width.
    EXPECT_EQ(la.Drawing().BitmapWidth(), 20);
    la.Drawing().TakeOps();
    // Clear does not restart stepping, so step mode is set again before the next Clock.
    plc.AG.SetMode(MM_STEP);
    Steps(1);
    la.UpdateDisplay();
    const auto ops = la.Drawing().TakeOps();
    // The first sample after Clear is cycle 0, drawn at x 0.
    EXPECT_EQ(OfKind(ops, TDrawKind::Text),
              (std::vector<TDrawOp>{
                  Op(TDrawKind::Text, 0, la.Drawing().BitmapHeight() - 12, 0, 0, la_colors::Marks, "0")}));
    // TakeScrollToEnd reports the request once and then resets it.
    EXPECT_TRUE(la.TakeScrollToEnd());
    EXPECT_FALSE(la.TakeScrollToEnd());
}

TEST_F(AnalyzerFixture, UntickingClosesRowsUpAndRedrawsEverything) {
    Steps(13);
    la.UpdateDisplay();
    la.Drawing().TakeOps();
    la.SetTicked(S_START, false);
    // Six visible rows give 13 + 6 * 37, which is 5 * 37 + 50. The fill covers all 13 samples: 13
    // * 15 + 20.
    EXPECT_EQ(la.Drawing().BitmapHeight(), 5 * 37 + 50);
    EXPECT_EQ(la.VisibleNames().front(), "LAMP");
    const auto ops = la.Drawing().TakeOps();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front(), Op(TDrawKind::Fill, 0, 0, 13 * 15 + 20, 5 * 37 + 50, la_colors::Background));
    // Row 1 is now LAMP: its outside trace rises at the output phase (sample 12, x 165).
    const auto lines = OfKind(ops, TDrawKind::Line);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), Op(TDrawKind::Line, 165, 25, 165, 10, la_colors::OutsideOdd)),
        lines.end());
    la.SetTicked(S_TIMER_RUNNING, true);
    EXPECT_EQ(la.Drawing().BitmapHeight(), 6 * 37 + 50);
    // An index past the signal list is ignored, so 7 signals stay visible.
    la.SetTicked(99, true); // out of range: ignored
    EXPECT_EQ(la.Drawing().VisibleSignals().size(), 7u);
}

TEST_F(AnalyzerFixture, ExportHoldsEverySignalTickedOrNot) {
    Steps(13);
    const auto dir = std::filesystem::temp_directory_path() / "korvo_la_export_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "run.vcd").string();
    ASSERT_EQ(la.Export(path, TExportFormat::Vcd), "");
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    const VcdDump d = ReadVcd(content.str());
    // The export holds unticked signals too. LAMP rises outside at time 11 (sample 12, the output
    // phase), and cycle 1 begins at time 12.
    EXPECT_EQ(d.At("program.TIMER.RUNNING", 0), "0");
    EXPECT_EQ(d.At("outside.LAMP", 10), "0");
    EXPECT_EQ(d.At("outside.LAMP", 11), "1");
    EXPECT_EQ(d.At("plc.cycle", 12), "1");
    std::filesystem::remove_all(dir);
}

namespace {

// Samples each step as the soft PLC's outside world sees it, one checked read per signal, and
// compares with the analyzer's newest sample (registered after the analyzer).
struct ReferenceSampler final : ISoftAGConnector {
    TSoftAG& AG;
    const TLogicAnalyzer& LA;
    uint64_t Steps = 0, Mismatches = 0;
    ReferenceSampler(TSoftAG& ag, const TLogicAnalyzer& la) : AG(ag), LA(la) {}
    void NotifyStep(TCycle) override {
        uint16_t prog = 0, iq = 0;
        const auto& signals = LA.Signals().Signals;
        // Only the first LA_MAX_SIGNALS signals fit in a sample's bits, the same limit the
        // analyzer applies.
        for (size_t y = 0; y < signals.size() && y < size_t(LA_MAX_SIGNALS); ++y) {
            // The program view is taken from PLC memory and the outside view from the I/O buffer,
            // one bit per signal.
            prog |= uint16_t(((AG.GetMemory(signals[y].MemAdr) >> signals[y].BitAdr) & 1) << y);
            iq |= uint16_t(((AG.GetMemory_IQBuf(signals[y].MemAdr) >> signals[y].BitAdr) & 1) << y);
        }
        const TAnalyzerRecording& r = LA.Recording();
        ++Steps;
        // The newest sample is at X = ValidLength, the sample the analyzer stored for this same
        // step.
        if (r.Prog(r.ValidLength()) != prog || r.IQ(r.ValidLength()) != iq)
            ++Mismatches;
    }
    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override {}
    void NotifyCycle() override {}
    void NotifyCodeChange() override {}
};

} // namespace

// The analyzer samples through per-byte tables; over every example program, with inputs changing
// from outside and outputs switched to direct, it records what one read per signal gives.
TEST(AnalyzerSampling, SameAsReadingEachSignalOverTheExamples) {
    const std::string examples = std::string(KORVO_SOURCE_DIR) + "/examples/";
    std::vector<std::string> programs;
    // This collects every .il file one directory level below examples.
    for (const auto& dir : std::filesystem::directory_iterator(examples))
        for (const auto& f : std::filesystem::directory_iterator(dir.path()))
            if (f.path().extension() == ".il")
                programs.push_back(f.path().string());
    ASSERT_GE(programs.size(), 5u);
    // Sorting fixes the order, since directory iteration order is unspecified.
    std::sort(programs.begin(), programs.end());
    for (const std::string& file : programs) {
        SCOPED_TRACE(file);
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadTextLines(file, lines));
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        korvo::test::ILMachine m;
        ASSERT_TRUE(m.Load(text)) << m.Error;
        TLogicAnalyzer la(m.AG);
        ReferenceSampler ref(m.AG, la);
        // The analyzer is registered first, so its sample for a step is stored before
        // ReferenceSampler checks it.
        m.AG.AddConnector(&la, TLogicAnalyzer::NOTIFICATIONS);
        m.AG.AddConnector(&ref, NOTIFY_STEP);
        m.AG.Reset();
        // The list is rebuilt after Reset, and each example must give the analyzer at least one
        // signal.
        la.UpdateSignalList();
        ASSERT_GT(la.Signals().Count(), 0);
        m.AG.SetMode(MM_RUN);
        uint32_t seed = 12345;
        for (int cycle = 0; cycle < 400; ++cycle) {
            // A fixed linear congruential seed makes every run feed the same inputs.
            seed = seed * 1103515245u + 12345u;
            // seed >> 29 keeps the top 3 bits, picking input byte 0..7. The byte value comes from
            // bits 8..15.
            m.AG.SetMemory_IQBuf(int32_t(seed >> 29), uint8_t(seed >> 8)); // one of the first input bytes
            if (cycle == 200)
                m.AG.SetQDirect(0, 1);
            m.RunCycle(50);
        }
        // 400 cycles must produce more than 1200 steps, so on average each cycle records more than
        // 3 samples.
        EXPECT_GT(ref.Steps, 400u * 3);
        EXPECT_EQ(ref.Mismatches, 0u);
        m.AG.RemoveConnector(&ref);
        m.AG.RemoveConnector(&la);
    }
}
