// Scenario files: every key read into the model, times, and each kind of bad file reported with
// its line, column and reason.
#include "scenario/scenario_parser.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvo;

namespace {

// EXPECT rather than ASSERT, because the helper returns a value; the default path puts the
// scenario in /work/exercise, so "../submissions/ann.plp" resolves to /work/submissions/ann.plp.
TScenarioFile Parse(const std::string& text, const std::string& path = "/work/exercise/check.toml") {
    TScenarioFile file;
    TScenarioError error;
    EXPECT_TRUE(ParseScenario(text, path, file, error)) << error.Text();
    return file;
}

// Covers each step kind once: at with set, within, cycle with expect and click, and force, release
// and a click list; the first two steps are deliberately out of time order.
const char* const kFull = R"(project = "../submissions/ann.plp"
tick = "5ms"
plant = "crossing.sdf"

[[test]]
name = "first"
duration = "2s"
steps = [
  { at = "0.6s", set = { "%IX0.0" = false } },
  { at = "0.5s", set = { "%IX0.0" = true, N = 3 } },
  { within = ["0.6s", "T#15s"], expect = { walk_green = true, car_green = false } },
  { cycle = 7, expect = { PHASE.Q = true, "T1.ET" = "T#5s", X = 1.5 }, click = "REQUEST" },
  { at = "1s", force = { N = 4 }, release = ["M", "%QX0.1"], click = ["A", "B"] },
]
never = [ { car_green = true, walk_green = true } ]
always = [ { "%QX0.7" = false }, { lamp = "16#FF" } ]

[[test]]
name = "second"
)";

} // namespace

TEST(ScenarioParser, ReadsEveryKeyInFileOrder) {
    const TScenarioFile f = Parse(kFull);
    EXPECT_EQ(f.Project, "/work/submissions/ann.plp");
    EXPECT_TRUE(f.Sources.empty());
    EXPECT_EQ(f.TickMs, 5u);
    EXPECT_EQ(f.Plant, "crossing.sdf");
    ASSERT_EQ(f.Tests.size(), 2u);
    const TScenarioTest& t = f.Tests[0];
    EXPECT_EQ(t.Name, "first");
    EXPECT_EQ(t.Pos.Line, 5);
    EXPECT_EQ(t.DurationUs, 2000000u);
    ASSERT_EQ(t.Steps.size(), 5u);

    // Steps stay in file order here; the runner orders them in time.
    EXPECT_EQ(t.Steps[0].AtUs, 600000u);
    EXPECT_EQ(t.Steps[0].Pos.Line, 9);
    // Set entries keep file order; true becomes Bool and 3 becomes Int.
    const auto& set = t.Steps[1].Set;
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].Name, "%IX0.0");
    EXPECT_EQ(set[0].Value.Kind, TScenarioValue::TKind::Bool);
    EXPECT_TRUE(set[0].Value.Bool);
    EXPECT_EQ(set[1].Name, "N");
    EXPECT_EQ(set[1].Value.Kind, TScenarioValue::TKind::Int);
    EXPECT_EQ(set[1].Value.Int, 3);

    const TScenarioStep& w = t.Steps[2];
    EXPECT_TRUE(w.Within);
    // "0.6s" and the IL form "T#15s" are both accepted: 600000 and 15000000 microseconds.
    EXPECT_EQ(w.FromUs, 600000u);
    EXPECT_EQ(w.ToUs, 15000000u);
    ASSERT_EQ(w.Expect.size(), 2u);
    EXPECT_EQ(w.Expect[0].Name, "walk_green"); // file order, not sorted by name
    EXPECT_EQ(w.Expect[1].Name, "car_green");

    const TScenarioStep& c = t.Steps[3];
    EXPECT_TRUE(c.ByCycle);
    EXPECT_EQ(c.Cycle, 7u);
    ASSERT_EQ(c.Expect.size(), 3u);
    // The bare dotted key, which TOML makes a nested table, and the quoted key "T1.ET" both come
    // out as one dotted name.
    EXPECT_EQ(c.Expect[0].Name, "PHASE.Q"); // a dotted key names an instance member
    EXPECT_EQ(c.Expect[1].Name, "T1.ET");
    // A string value such as "T#5s" stays a Literal here; only 1.5 is read as Real.
    EXPECT_EQ(c.Expect[1].Value.Kind, TScenarioValue::TKind::Literal);
    EXPECT_EQ(c.Expect[1].Value.Literal, "T#5s");
    EXPECT_EQ(c.Expect[2].Value.Kind, TScenarioValue::TKind::Real);
    EXPECT_DOUBLE_EQ(c.Expect[2].Value.Real, 1.5);
    // A single click string becomes a one-element list; an array keeps all its names.
    EXPECT_EQ(c.Click, std::vector<std::string>{"REQUEST"});

    const TScenarioStep& fr = t.Steps[4];
    ASSERT_EQ(fr.Force.size(), 1u);
    EXPECT_EQ(fr.Force[0].Name, "N");
    EXPECT_EQ(fr.Release, (std::vector<std::string>{"M", "%QX0.1"}));
    EXPECT_EQ(fr.Click, (std::vector<std::string>{"A", "B"}));

    // never holds one group of two entries, always two groups; "16#FF" stays a literal.
    ASSERT_EQ(t.Never.size(), 1u);
    EXPECT_EQ(t.Never[0].size(), 2u);
    ASSERT_EQ(t.Always.size(), 2u);
    EXPECT_EQ(t.Always[1][0].Value.Literal, "16#FF");

    // A test with only a name has no steps and a duration of 0.
    EXPECT_EQ(f.Tests[1].Name, "second");
    EXPECT_TRUE(f.Tests[1].Steps.empty());
    EXPECT_EQ(f.Tests[1].DurationUs, 0u);
}

// Relative sources are joined to the scenario file's folder ("dir"), absolute ones kept; tick
// defaults to 10 ms and plant to empty.
TEST(ScenarioParser, SourcesAndDefaults) {
    const TScenarioFile f =
        Parse("sources = [\"main.il\", \"/abs/blink.il\"]\n[[test]]\nname = \"t\"\n", "dir/s.toml");
    EXPECT_EQ(f.Sources, (std::vector<std::string>{"dir/main.il", "/abs/blink.il"}));
    EXPECT_EQ(f.TickMs, 10u);
    EXPECT_EQ(f.Plant, "");
    // Without project or sources the file is still valid: the command line names the program.
    EXPECT_TRUE(Parse("[[test]]\nname = \"t\"\n").Project.empty());
}

TEST(ScenarioParser, CrLfReadsLikeLf) {
    std::string crlf;
    // Puts a CR before each LF, so only the line ends differ from kFull.
    for (char c : std::string(kFull)) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const TScenarioFile a = Parse(kFull), b = Parse(crlf);
    ASSERT_EQ(b.Tests.size(), a.Tests.size());
    EXPECT_EQ(b.Tests[0].Steps.size(), a.Tests[0].Steps.size());
    // Positions must not shift when lines end in CRLF.
    EXPECT_EQ(b.Tests[0].Steps[3].Pos.Line, a.Tests[0].Steps[3].Pos.Line);
}

// Units s, ms, min and h with fractions, plus T#, t# and TIME# literals with compound parts;
// "0.25ms" gives 250 microseconds.
TEST(ScenarioParser, Times) {
    const struct {
        const char* text;
        uint64_t us;
    } good[] = {
        {"0s", 0},           {"500ms", 500000},     {"1.5s", 1500000},         {"0.6s", 600000},
        {"2min", 120000000}, {"1h", 3600000000ull}, {"0.25ms", 250},           {"T#1s500ms", 1500000},
        {"t#2m", 120000000}, {"TIME#10ms", 10000},  {"100h", 360000000000ull},
    };
    for (const auto& c : good) {
        // us starts at 1, so "0s" passes only if it really stores 0.
        uint64_t us = 1;
        std::string reason;
        EXPECT_TRUE(ParseScenarioTime(c.text, us, reason)) << c.text << ": " << reason;
        EXPECT_EQ(us, c.us) << c.text;
    }
    // Refused: no unit or no number, a space, unknown or upper-case units, a sign, two dots, an
    // empty T#, more than 100 h (100 h itself passes) and overflow.
    for (const char* bad : {"", "5", "s", "5 s", "5sec", "-1s", "1.5.2s", ".s", "T#", "T#soon", "101h", "5S",
                            "99999999999999999999999s"}) {
        uint64_t us = 0;
        std::string reason;
        EXPECT_FALSE(ParseScenarioTime(bad, us, reason)) << bad;
        EXPECT_FALSE(reason.empty()) << bad;
    }
}

TEST(ScenarioParser, BadFilesGiveLineColumnAndReason) {
    const struct {
        const char* text;
        int line, column;
        const char* reason; // a part of the reason
    } cases[] = {
        {"project = \"a.plp\"\n[[test]]\nname = \"t\"\nsteps = [ { at = \"1s\" }\n", 4, 0, ""}, // syntax
        {"projekt = \"a.plp\"\n", 1, 1, "unknown key 'projekt'"},
        {"tick = 10\n[[test]]\nname = \"t\"\n", 1, 8, "'tick' must be a time"},
        {"tick = \"1.5ms\"\n[[test]]\nname = \"t\"\n", 1, 8, "whole number of milliseconds"},
        {"tick = \"0ms\"\n[[test]]\nname = \"t\"\n", 1, 8, "whole number of milliseconds"},
        {"plant = 3\n[[test]]\nname = \"t\"\n", 1, 9, "'plant' must be a string"},
        {"project = \"a.plp\"\nsources = [\"b.il\"]\n[[test]]\nname = \"t\"\n", 2, 11, "not both"},
        {"project = \"a.plp\"\n", 0, 0, "no [[test]]"},
        {"[[test]]\nduration = \"1s\"\n", 1, 1, "needs a 'name'"},
        {"[[test]]\nname = \"t\"\n[[test]]\nname = \"t\"\n", 3, 1, "a second test named 't'"},
        {"[[test]]\nname = \"t\"\nexpect = { A = 1 }\n", 3, 1, "unknown key 'expect' in a test"},
        {"[[test]]\nname = \"t\"\nduration = \"soon\"\n", 3, 12, "'soon' is no time"},
        {"[[test]]\nname = \"t\"\nsteps = [ { expect = { A = 1 } } ]\n", 3, 11,
         "needs 'at', 'cycle' or 'within'"},
        {"[[test]]\nname = \"t\"\nsteps = [ { at = \"1s\", cycle = 3 } ]\n", 3, 11, "only one of"},
        {"[[test]]\nname = \"t\"\nsteps = [ { cycle = 0 } ]\n", 3, 21, "counts from 1"},
        {"[[test]]\nname = \"t\"\nsteps = [ { at = \"1s\", expct = { A = 1 } } ]\n", 3, 24,
         "unknown key 'expct' in a step"},
        {"[[test]]\nname = \"t\"\nsteps = [ { at = 5 } ]\n", 3, 18, "'at' must be a time"},
        {"[[test]]\nname = \"t\"\nsteps = [ { within = [\"1s\"], expect = { A = 1 } } ]\n", 3, 22,
         "two times"},
        {"[[test]]\nname = \"t\"\nsteps = [ { within = [\"2s\", \"1s\"], expect = { A = 1 } } ]\n", 3, 22,
         "ends before it starts"},
        {"[[test]]\nname = \"t\"\nsteps = [ { within = [\"1s\", \"2s\"] } ]\n", 3, 11, "needs 'expect'"},
        {"[[test]]\nname = \"t\"\nsteps = [ { within = [\"1s\", \"2s\"], expect = { A = 1 }, set = { B = 1 } "
         "} ]\n",
         3, 11, "only checks"},
        {"[[test]]\nname = \"t\"\nsteps = [ { at = \"1s\", expect = { } } ]\n", 3, 33, "'expect' is empty"},
        {"[[test]]\nname = \"t\"\nsteps = [ { at = \"1s\", set = { A = [1, 2] } } ]\n", 3, 36,
         "the value of 'A'"},
        {"[[test]]\nname = \"t\"\nsteps = [ { at = \"1s\", click = 3 } ]\n", 3, 32,
         "'click' must be a string"},
        {"[[test]]\nname = \"t\"\nsteps = [ { at = \"1s\", click = \"\" } ]\n", 3, 32, "empty name"},
        {"[[test]]\nname = \"t\"\nnever = { A = true }\n", 3, 9, "'never' must be an array of tables"},
        {"[[test]]\nname = \"t\"\nalways = [ 3 ]\n", 3, 12, "'always' must be a table"},
        // Non-ASCII outside strings and comments (toml++ must never see it there).
        {"[[test]]\nname = \"t\"\nsteps = [ { at = \"1s\", expect = { gr\xc3\xbcn = 1 } } ]\n", 3, 37,
         "non-ASCII"},
        {"[[te\xc7\xbest]]\nname = \"t\"\n", 1, 5, "non-ASCII"},
        {"[[test]]\nname =\xc2\xa0\"t\"\n", 2, 7, "non-ASCII"},
        {"[[test]]\nname = \"\"\"a\\\n  \xc3\xa9\"\"\"\n", 3, 3, "non-ASCII"},
        {"[[test]]\nname = \"\"\"a\\\xc3\xa9\"\"\"\n", 2, 13, "non-ASCII"},
    };
    for (const auto& c : cases) {
        TScenarioFile file;
        TScenarioError error;
        ASSERT_FALSE(ParseScenario(c.text, "s.toml", file, error)) << c.text;
        EXPECT_EQ(error.File, "s.toml");
        EXPECT_EQ(error.Pos.Line, c.line) << c.text << "\n" << error.Text();
        // Column is compared only when the case gives one; the reason only has to contain the
        // given text, which an empty one always does.
        if (c.column) {
            EXPECT_EQ(error.Pos.Column, c.column) << c.text << "\n" << error.Text();
        }
        EXPECT_NE(error.Reason.find(c.reason), std::string::npos) << c.text << "\n" << error.Text();
    }
}

// Non-ASCII inside a comment, a basic string and a multi-line literal string is accepted, and the
// name keeps its bytes unchanged.
TEST(ScenarioParser, NonAsciiInStringsAndCommentsIsFine) {
    TScenarioFile file;
    TScenarioError error;
    ASSERT_TRUE(ParseScenario("# Pr\xc3\xbc"
                              "fung\n[[test]]\nname = \"Ampel gr\xc3\xbcn \xe2\x80\x94 ok\" # \xc3\xa9\n"
                              "[[test]]\nname = '''\xc3\xa9'''\n",
                              "s.toml", file, error))
        << error.Text();
    ASSERT_EQ(file.Tests.size(), 2u);
    EXPECT_EQ(file.Tests[0].Name, "Ampel gr\xc3\xbcn \xe2\x80\x94 ok");
}

TEST(ScenarioParser, ErrorText) {
    // Text is "file:line:column: reason"; a column of 0 drops the column, and an empty position
    // drops both.
    EXPECT_EQ((TScenarioError{"a.toml", {3, 7}, "why"}).Text(), "a.toml:3:7: why");
    EXPECT_EQ((TScenarioError{"a.toml", {3, 0}, "why"}).Text(), "a.toml:3: why");
    EXPECT_EQ((TScenarioError{"a.toml", {}, "why"}).Text(), "a.toml: why");
    TScenarioFile f;
    TScenarioError e;
    EXPECT_FALSE(LoadScenarioFile("/nonexistent/x.toml", f, e));
    // rfind with position 0 checks that the text starts with the path and the reason.
    EXPECT_EQ(e.Text().rfind("/nonexistent/x.toml: cannot read the file", 0), 0u) << e.Text();
}
