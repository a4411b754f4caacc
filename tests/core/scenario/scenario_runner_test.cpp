// Running scenario tests: the time of a step, the order of writes and checks around a cycle,
// the edges of never, always and within, forces, runtime errors, the table of the last cycles,
// a replay that stops at a cycle, and a plant in the loop with a click.
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"

#include "softplc/breakpoints.h"
#include "softplc_il.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace korvo;

namespace {

// CNT counts the cycles; OUT1 follows IN1; ZDIV makes the program divide by DIVISOR (zero).
const char* const kProgram = R"(PROGRAM COUNTER
VAR
    IN1 AT %IX0.0 : BOOL
    OUT1 AT %QX0.1 : BOOL
    CNT : INT
    BY1 : BYTE
    ZDIV : BOOL
    DIVISOR : INT
    QUOT : INT
    T1 : TON
END_VAR
    LD CNT
    ADD 1
    ST CNT
    LD IN1
    ST OUT1
    ST T1.IN
    LD T#50ms
    ST T1.PT
    CAL T1
    LD ZDIV
    JMPCN DONE
    LD 100
    DIV DIVISOR
    ST QUOT
DONE:
    LD FALSE
    ST ZDIV
END_PROGRAM
)";

struct Fixture {
    test::ILMachine M;
    TScenarioFile File;
    TScenarioRunner Runner;
    TScenarioError Error;

    // Parses "[[test]] name = "t"" with the body and binds it; false with Error.
    bool Prepare(const std::string& body, const std::string& head = "") {
        if (M.Proj.POUList.empty() && !M.Load(kProgram)) {
            ADD_FAILURE() << M.Error;
            return false;
        }
        const std::string text = head + "[[test]]\nname = \"t\"\n" + body + "\n";
        return ParseScenario(text, "t.toml", File, Error) && Runner.Bind(File, M.Proj, Error);
    }
    TScenarioResult Run(const std::string& body, const std::string& head = "") {
        if (!Prepare(body, head)) {
            ADD_FAILURE() << body << "\n" << Error.Text();
            return {};
        }
        return Runner.Run(0);
    }
};

} // namespace

TEST(ScenarioRunner, ResultLines) {
    const struct {
        const char* body;
        const char* line;
    } cases[] = {
        // Cycle K runs at (K - 1) x tick; a time between two cycles names the next one.
        {"steps = [ { at = \"20ms\", expect = { CNT = 3 } } ]", "PASS t (3 cycles)"},
        {"steps = [ { at = \"15ms\", expect = { CNT = 3 } } ]", "PASS t (3 cycles)"},
        {"steps = [ { at = \"0s\", expect = { CNT = 1 } } ]", "PASS t (1 cycle)"},
        {"steps = [ { cycle = 4, expect = { CNT = 5 } } ]",
         "FAIL t: at 0.03 s (cycle 4): CNT = 4, expected 5"},
        {"steps = [ { cycle = 2, expect = { CNT = 5, OUT1 = true, IN1 = false } } ]",
         "FAIL t: at 0.01 s (cycle 2): CNT = 2, expected 5; OUT1 = 0, expected 1"},
        // Duration: at least this long; without it, to the last step.
        {"duration = \"1s\"", "PASS t (100 cycles)"},
        {"duration = \"1s\"\nsteps = [ { at = \"2s\", expect = { CNT = 201 } } ]", "PASS t (201 cycles)"},
        {"", "PASS t (1 cycle)"},
        // Steps run in time order; set writes before the cycle, expect checks after it.
        {"steps = [ { at = \"30ms\", expect = { OUT1 = true, \"%QX0.1\" = true } },\n"
         "  { at = \"20ms\", expect = { OUT1 = false } },\n"
         "  { at = \"30ms\", set = { \"%IX0.0\" = true } } ]",
         "PASS t (4 cycles)"},
        {"steps = [ { cycle = 2, set = { IN1 = true } }, { cycle = 2, expect = { OUT1 = true, IN1 = true } } "
         "]",
         "PASS t (2 cycles)"},
        {"steps = [ { cycle = 1, set = { BY1 = \"16#FF\" } }, { cycle = 1, expect = { BY1 = 255 } } ]",
         "PASS t (1 cycle)"},
        // A timer on the virtual clock, compared as TIME.
        {"steps = [ { at = \"0s\", set = { IN1 = true } },\n"
         "  { at = \"40ms\", expect = { T1.Q = false, T1.ET = \"40ms\" } },\n"
         "  { at = \"50ms\", expect = { T1.Q = true, \"T1.ET\" = \"T#50ms\" } } ]",
         "PASS t (6 cycles)"},
        // never: all of a group at once; violated in cycle 1, or not when only part holds.
        {"never = [ { CNT = 1, OUT1 = false } ]",
         "FAIL t: never violated at 0.00 s (cycle 1): CNT = 1, OUT1 = 0"},
        {"duration = \"50ms\"\nnever = [ { CNT = 3, OUT1 = true } ]", "PASS t (5 cycles)"},
        // always: every entry after every cycle.
        {"always = [ { CNT = 0 } ]", "FAIL t: always violated at 0.00 s (cycle 1): CNT = 1, expected 0"},
        {"duration = \"100ms\"\nalways = [ { OUT1 = false } ]\nsteps = [ { at = \"50ms\", set = { IN1 = true "
         "} } ]",
         "FAIL t: always violated at 0.05 s (cycle 6): OUT1 = 1, expected 0"},
        // within: passes at the first cycle of the window where all hold, also its last one.
        {"steps = [ { within = [\"0s\", \"40ms\"], expect = { CNT = 5 } } ]", "PASS t (5 cycles)"},
        {"steps = [ { within = [\"20ms\", \"1s\"], expect = { CNT = 3 } } ]", "PASS t (101 cycles)"},
        {"steps = [ { within = [\"0s\", \"30ms\"], expect = { CNT = 5 } } ]",
         "FAIL t: within 0.00 s to 0.03 s not met at 0.03 s (cycle 4): CNT = 4, expected 5"},
        {"steps = [ { within = [\"30ms\", \"50ms\"], expect = { CNT = 3 } } ]",
         "FAIL t: within 0.03 s to 0.05 s not met at 0.05 s (cycle 6): CNT = 6, expected 3"},
        // Forcing as the debugger does it: the program's writes leave the forced value.
        {"steps = [ { cycle = 2, force = { CNT = 7 } }, { cycle = 3, expect = { CNT = 7 } },\n"
         "  { cycle = 4, release = \"CNT\" }, { cycle = 4, expect = { CNT = 8 } } ]",
         "PASS t (4 cycles)"},
        {"steps = [ { cycle = 1, force = { \"%IX0.0\" = true } }, { cycle = 1, set = { IN1 = false } },\n"
         "  { cycle = 1, expect = { OUT1 = true } } ]",
         "PASS t (1 cycle)"},
        // A runtime error ends the test.
        {"duration = \"1s\"\nsteps = [ { cycle = 3, set = { ZDIV = true } } ]",
         "FAIL t: runtime error at 0.02 s (cycle 3): Division by zero in file test0.il in line 24"},
    };
    for (const auto& c : cases) {
        Fixture f;
        const TScenarioResult r = f.Run(c.body);
        EXPECT_EQ(ScenarioResultLine(r), c.line) << c.body;
        EXPECT_EQ(r.Passed(), r.FailCycle == 0) << c.body;
    }
}

TEST(ScenarioRunner, OutcomeKindsAndTick) {
    Fixture f;
    EXPECT_EQ(f.Run("duration = \"1s\"\nsteps = [ { cycle = 3, set = { ZDIV = true } } ]").Outcome,
              TScenarioResult::TOutcome::RuntimeError);
    Fixture g;
    const TScenarioResult r =
        g.Run("steps = [ { at = \"1s\", expect = { CNT = 1 } } ]", "tick = \"250ms\"\n");
    EXPECT_EQ(r.Outcome, TScenarioResult::TOutcome::Failed);
    EXPECT_EQ(ScenarioResultLine(r), "FAIL t: at 1.00 s (cycle 5): CNT = 5, expected 1");
    // A window holds the cycles that run inside it: up to 1.1 s that is cycle 5 at 1.00 s, not
    // cycle 6 at 1.25 s; a window between two cycles holds the next one.
    const struct {
        const char* window;
        const char* line;
    } windows[] = {
        {"[\"0s\", \"1.1s\"], expect = { CNT = 6 }",
         "FAIL t: within 0.00 s to 1.10 s not met at 1.00 s (cycle 5): CNT = 5, expected 6"},
        {"[\"0s\", \"1.1s\"], expect = { CNT = 5 }", "PASS t (5 cycles)"},
        {"[\"0.3s\", \"0.4s\"], expect = { CNT = 3 }", "PASS t (3 cycles)"},
        {"[\"0.3s\", \"0.4s\"], expect = { CNT = 2 }",
         "FAIL t: within 0.30 s to 0.40 s not met at 0.50 s (cycle 3): CNT = 3, expected 2"},
    };
    for (const auto& w : windows) {
        Fixture h;
        EXPECT_EQ(ScenarioResultLine(
                      h.Run(std::string("steps = [ { within = ") + w.window + " } ]", "tick = \"250ms\"\n")),
                  w.line)
            << w.window;
    }

    TScenarioFile file;
    TScenarioError error;
    ASSERT_TRUE(ParseScenario("[[test]]\nname = \"a\"\n[[test]]\nname = \"b\"\n", "x.toml", file, error));
    const auto results = CompileErrorResults(file, "Type mismatch in file main.il in line 12 at column 5");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].Outcome, TScenarioResult::TOutcome::CompileError);
    EXPECT_EQ(ScenarioResultLine(results[1]),
              "FAIL b: compile error: Type mismatch in file main.il in line 12 at column 5");
}

TEST(ScenarioRunner, FailureShowsTheLastCyclesOfEveryName) {
    Fixture f;
    TScenarioResult r =
        f.Run("steps = [ { cycle = 2, expect = { CNT = 5 } } ]\nnever = [ { OUT1 = true, IN1 = true } ]");
    EXPECT_EQ(r.History, "    cycle    time  CNT  OUT1  IN1\n"
                         "        1  0.00 s  1    0     0\n"
                         "        2  0.01 s  2    0     0\n");
    // At most ten cycles, up to the one that failed.
    Fixture g;
    r = g.Run("steps = [ { cycle = 25, expect = { CNT = 0 } } ]");
    std::istringstream lines(r.History);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 1 + kScenarioHistoryCycles);
    EXPECT_EQ(rows[1], "       16  0.15 s  16");
    EXPECT_EQ(rows.back(), "       25  0.24 s  25");
    EXPECT_EQ(Fixture().Run("duration = \"50ms\"").History, "");
}

TEST(ScenarioRunner, BindErrorsNameTheirPlace) {
    // at: where in the body (all on line 3 of the file) the error points.
    const struct {
        const char* body;
        const char* at;
        const char* reason;
    } cases[] = {
        {"steps = [ { cycle = 1, expect = { NOPE = 1 } } ]", "NOPE", "unknown variable 'NOPE'"},
        {"steps = [ { cycle = 1, expect = { T1 = 1 } } ]", "T1", "function block instance"},
        {"steps = [ { cycle = 1, expect = { CNT = true } } ]", "true",
         "'CNT' is INT: expected a number, not a boolean"},
        {"steps = [ { cycle = 1, expect = { CNT = 1.5 } } ]", "1.5", "not a float"},
        {"steps = [ { cycle = 1, set = { CNT = 40000 } } ]", "40000", "out of range"},
        {"steps = [ { cycle = 1, set = { BY1 = -1 } } ]", "-1", "out of range"},
        {"steps = [ { cycle = 1, set = { IN1 = 2 } } ]", "2 }", "out of range"},
        {"steps = [ { cycle = 1, set = { CNT = \"16#ZZ\" } } ]", "\"16#ZZ", "invalid value"},
        {"steps = [ { cycle = 1, set = { T1.PT = 5 } } ]", "5 }", "duration"},
        {"steps = [ { cycle = 1, set = { T1.PT = \"soon\" } } ]", "\"soon", "no time"},
        {"steps = [ { cycle = 1, expect = { \"%QZ1\" = 1 } } ]", "\"%QZ1", "invalid address"},
        {"steps = [ { cycle = 1, release = \"NOPE\" } ]", "{ cycle", "unknown variable"},
        {"steps = [ { cycle = 1, click = \"REQUEST\" } ]", "{ cycle", "'click' needs a plant"},
        {"never = [ { CNT = 1 }, { X = 1 } ]", "X", "unknown variable 'X'"},
    };
    for (const auto& c : cases) {
        Fixture f;
        ASSERT_FALSE(f.Prepare(c.body)) << c.body;
        EXPECT_EQ(f.Error.Pos.Line, 3) << c.body << "\n" << f.Error.Text();
        EXPECT_EQ(f.Error.Pos.Column, int(std::string(c.body).find(c.at)) + 1) << c.body << "\n"
                                                                               << f.Error.Text();
        EXPECT_NE(f.Error.Reason.find(c.reason), std::string::npos) << c.body << "\n" << f.Error.Text();
    }
    Fixture f;
    ASSERT_FALSE(f.Prepare("", "plant = \"no_such_plant.sdf\"\n"));
    EXPECT_NE(f.Error.Text().find("t.toml: plant 'no_such_plant.sdf' not found"), std::string::npos)
        << f.Error.Text();
}

// REAL, TIME_OF_DAY, DATE and DATE_AND_TIME values set, forced and expected, as IL literals or as
// TOML's own dates and times; failures show them in their literal form.
TEST(ScenarioRunner, RealAndDateValues) {
    const char* const program = "PROGRAM P\nVAR r, o : REAL; t, u : TOD; d : DATE; x, y : DT; END_VAR\n"
                                "  LD r\n  ADD 1.0\n  ST r\n  ST o\n  LD t\n  ADD T#1h\n  ST u\n"
                                "  LD x\n  ADD T#1d\n  ST y\nEND_PROGRAM";
    const struct {
        const char* body;
        const char* line;
    } cases[] = {
        {"steps = [ { cycle = 1, force = { R = 2.5 } }, { cycle = 2, expect = { R = 2.5, O = 3.5 } } ]",
         "PASS t (2 cycles)"},
        {"steps = [ { cycle = 1, set = { T = \"TOD#08:00:00\" } }, { cycle = 1, expect = { U = "
         "\"TOD#09:00:00\" } "
         "} ]",
         "PASS t (1 cycle)"},
        {"steps = [ { cycle = 1, set = { T = 22:15:30.5 } }, { cycle = 1, expect = { U = 23:15:30.5 } } ]",
         "PASS t (1 cycle)"},
        {"steps = [ { cycle = 1, force = { D = 2024-02-29 } }, { cycle = 3, expect = { D = \"D#2024-02-29\" "
         "} } "
         "]",
         "PASS t (3 cycles)"},
        {"steps = [ { cycle = 1, set = { X = 2024-02-28T12:00:00 } },\n"
         "  { cycle = 1, expect = { Y = \"DT#2024-02-29-12:00:00\" } } ]",
         "PASS t (1 cycle)"},
        {"steps = [ { cycle = 1, set = { T = \"TOD#08:00:00\" } }, { cycle = 1, expect = { U = "
         "\"TOD#10:00:00\" } "
         "} ]",
         "FAIL t: at 0.00 s (cycle 1): U = TOD#09:00:00, expected TOD#10:00:00"},
    };
    for (const auto& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.M.Load(program)) << f.M.Error;
        const TScenarioResult r = f.Run(c.body);
        EXPECT_EQ(ScenarioResultLine(r), c.line) << c.body;
    }

    const struct {
        const char* body;
        const char* reason;
    } errors[] = {
        {"steps = [ { cycle = 1, set = { T = 5 } } ]",
         "'T' is TIME_OF_DAY: write a literal such as \"TOD#12:30:00\""},
        {"steps = [ { cycle = 1, set = { D = \"D#2023-02-29\" } } ]",
         "Invalid date: February 2023 has 28 days"},
        {"steps = [ { cycle = 1, set = { D = \"DT#2023-02-01-00:00:00\" } } ]", "a DATE is forced to a date"},
        {"steps = [ { cycle = 1, set = { X = 2024-01-15T12:00:00Z } } ]", "has a time zone"},
        {"steps = [ { cycle = 1, set = { T = 12:00:00.0001 } } ]", "more than 3 digits of a second"},
        {"steps = [ { cycle = 1, force = { R = true } } ]", "'R' is REAL: expected a number, not a boolean"},
    };
    for (const auto& e : errors) {
        Fixture f;
        ASSERT_TRUE(f.M.Load(program)) << f.M.Error;
        ASSERT_FALSE(f.Prepare(e.body)) << e.body;
        EXPECT_NE(f.Error.Text().find(e.reason), std::string::npos) << e.body << "\n" << f.Error.Text();
    }
}

TEST(ScenarioRunner, ReplayStopsAfterTheCycleWithItsStateAndResetsFirst) {
    Fixture f;
    ASSERT_TRUE(
        f.Prepare("steps = [ { cycle = 3, set = { IN1 = true } }, { cycle = 9, expect = { CNT = 0 } } ]"))
        << f.Error.Text();
    EXPECT_EQ(f.Runner.TestCycles(0), 9u);
    TVirtualTickSource clock(5000);
    TSoftAG ag(clock);
    ag.Data->ProjectDesc = &f.M.Proj;
    TBreakpoints bp;
    bp.Set("test0.il", 12); // LD CNT: would halt every cycle
    ag.SetBreakpoints(&bp);
    for (int round = 0; round < 2; ++round) { // the second run starts afresh
        const TScenarioResult r = f.Runner.Run(0, ag, clock, 6);
        EXPECT_TRUE(r.Passed());
        EXPECT_EQ(r.Cycles, 6u);
        EXPECT_EQ(ag.GetMemory64(f.M.Find("CNT").adr).S64 & 0xFFFF, 6);
        EXPECT_EQ(ag.GetMemory_IQBuf(NUME) & 2, 2); // OUT1 since cycle 3
        EXPECT_EQ(ag.FMode, MM_RUN);
        EXPECT_EQ(ag.Data->Cycle, DATAREAD);
    }
    EXPECT_EQ(clock.TickCount(), 5000u + 2 * 6 * 10);
    EXPECT_EQ(ag.Breakpoints(), &bp);
    const TScenarioResult full = f.Runner.Run(0, ag, clock);
    EXPECT_EQ(full.FailCycle, 9u);
}

TEST(ScenarioRunner, ReplayHaltsInStepModeOnTheSoftPlcsOwnClock) {
    Fixture f;
    ASSERT_TRUE(f.Prepare(
        "steps = [ { cycle = 2, set = { IN1 = true } }, { at = \"90ms\", expect = { T1.Q = false } } ]"))
        << f.Error.Text();
    const TScenarioResult failed = f.Runner.Run(0);
    ASSERT_EQ(failed.FailCycle, 10u);
    TVirtualTickSource own(1000);
    TSoftAG ag(own);
    ag.Data->ProjectDesc = &f.M.Proj;
    const TScenarioResult r = ReplayScenarioTest(f.Runner, 0, failed.FailCycle, ag);
    EXPECT_EQ(r.Message, failed.Message); // the same failure, after the same cycle
    EXPECT_EQ(ag.FMode, MM_STEP);
    EXPECT_EQ(&ag.TickSource(), &own);
    EXPECT_EQ(ag.GetMemory64(f.M.Find("CNT").adr).S64 & 0xFFFF, 10);

    // The replay clock arrives at the soft PLC's own time: a timer started in cycle 2 goes on
    // from there. Replayed up to cycle 4 it has run 20 ms; cycle 5 runs at the own time, 30 ms.
    ReplayScenarioTest(f.Runner, 0, 4, ag);
    EXPECT_EQ(ag.GetMemory64(f.M.Find("T1.ET").adr).S64 & 0xFFFFFFFF, 20);
    ag.Cycle();
    EXPECT_EQ(ag.GetMemory64(f.M.Find("CNT").adr).S64 & 0xFFFF, 5);
    EXPECT_EQ(ag.GetMemory64(f.M.Find("T1.ET").adr).S64 & 0xFFFFFFFF, 30);
}

TEST(ScenarioRunner, PlantInTheLoopWithAClick) {
    std::ifstream in(KORVO_SOURCE_DIR "/examples/crossing/crossing.il");
    std::stringstream text;
    text << in.rdbuf();
    test::ILMachine m;
    ASSERT_TRUE(m.Load(text.str())) << m.Error;
    const std::string head = "plant = \"" KORVO_BIN_DIR "/DATA/crossing.sdf\"\n";
    auto bind = [&](const std::string& body, TScenarioFile& file, TScenarioRunner& runner,
                    TScenarioError& error) {
        return ParseScenario(head + "[[test]]\nname = \"t\"\n" + body, "t.toml", file, error) &&
               runner.Bind(file, m.Proj, error);
    };
    TScenarioFile file;
    TScenarioError error;
    TScenarioRunner runner;
    // The button is held down during its cycle; the program keeps the request.
    ASSERT_TRUE(bind("steps = [ { at = \"40ms\", click = \"request\" },\n"
                     "  { cycle = 4, expect = { REQUEST = false, WAIT_LAMP = false } },\n"
                     "  { cycle = 5, expect = { REQUEST = true, WAIT_LAMP = true } },\n"
                     "  { cycle = 6, expect = { REQUEST = false, WAIT_LAMP = true } },\n"
                     "  { at = \"0.5s\", click = \"NIGHT\" },\n"
                     "  { within = [\"0.5s\", \"0.6s\"], expect = { NIGHT = true, MAIN_GREEN = false } } ]\n"
                     "never = [ { MAIN_GREEN = true, SIDE_GREEN = true } ]\n",
                     file, runner, error))
        << error.Text();
    const TScenarioResult r = runner.Run(0);
    EXPECT_EQ(ScenarioResultLine(r), "PASS t (61 cycles)") << r.History;
    // Without the click on the night switch the main road stays green.
    TScenarioRunner quiet;
    ASSERT_TRUE(bind("steps = [ { within = [\"0.5s\", \"0.6s\"], expect = { MAIN_GREEN = false } } ]", file,
                     quiet, error));
    EXPECT_EQ(ScenarioResultLine(quiet.Run(0)),
              "FAIL t: within 0.50 s to 0.60 s not met at 0.60 s (cycle 61): MAIN_GREEN = 1, expected 0");

    TScenarioRunner bad;
    ASSERT_FALSE(bind("steps = [\n  { at = \"1s\", click = \"NO_SUCH\" } ]", file, bad, error));
    EXPECT_EQ(error.Pos.Line, 5);
    EXPECT_NE(error.Reason.find("NO_SUCH"), std::string::npos) << error.Text();
}
