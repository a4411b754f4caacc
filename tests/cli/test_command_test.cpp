// korvo-cli test through the executable: the PASS/FAIL lines and the closing line, the exit
// codes, usage errors with their place, --project replacing the file's program, and the JUnit
// report checked against the schema CI servers expect.
#include "process.h"
#include "project_fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using korvo::test::ProcessResult;
using korvo::test::RunProcess;
using korvo::testkit::ScratchDir;

namespace {

// Puts the "test" subcommand in front of the arguments, which are taken by value.
ProcessResult RunTest(std::vector<std::string> args) {
    args.insert(args.begin(), "test");
    return RunProcess(KORVO_CLI, args);
}

// A light that goes on two cycles after the button; LATE is one cycle slower, BROKEN does not
// compile, DIVIDES stops with a runtime error.
const char* const kLight =
    "PROGRAM LIGHT\nVAR\n    BUTTON AT %IX0.0 : BOOL\n    LAMP AT %QX0.0 : BOOL\n"
    "    SEEN : BOOL\n    K : INT\nEND_VAR\n"
    "    LD SEEN\n    ST LAMP\n    LD BUTTON\n    ST SEEN\n    LD K\n    ADD 1\n    ST K\n"
    "END_PROGRAM\n";
// One more stage (DELAYED) between SEEN and LAMP makes the lamp come on one cycle later than in
// kLight.
const char* const kLate =
    "PROGRAM LIGHT\nVAR\n    BUTTON AT %IX0.0 : BOOL\n    LAMP AT %QX0.0 : BOOL\n"
    "    SEEN : BOOL\n    K : INT\n    DELAYED : BOOL\nEND_VAR\n"
    "    LD DELAYED\n    ST LAMP\n    LD SEEN\n    ST DELAYED\n    LD BUTTON\n    ST SEEN\n"
    "    LD K\n    ADD 1\n    ST K\n"
    "END_PROGRAM\n";
const char* const kBroken = "PROGRAM LIGHT\nVAR\n    BUTTON AT %IX0.0 : BOOL\n    LAMP AT %QX0.0 : BOOL\n"
                            "    SEEN : BOOL\n    K : INT\nEND_VAR\n    LD K\n    ST NOPE\nEND_PROGRAM\n";
const char* const kDivides =
    "PROGRAM LIGHT\nVAR\n    BUTTON AT %IX0.0 : BOOL\n    LAMP AT %QX0.0 : BOOL\n"
    "    SEEN : BOOL\n    K : INT\nEND_VAR\n    LD 1\n    DIV K\n    ST K\nEND_PROGRAM\n";

// The first test sets BUTTON before cycle 2 and checks LAMP in cycle 3. The second runs for 50 ms,
// checking LAMP in every cycle. The outputs below show 10 ms per cycle, which gives the second
// test 5 cycles.
const char* const kScenario = R"(sources = ["light.il"]

[[test]]
name = "lamp follows the button"
steps = [
  { cycle = 2, set = { BUTTON = true } },
  { cycle = 3, expect = { LAMP = true } },
]

[[test]]
name = "dark without the button"
duration = "50ms"
always = [ { LAMP = false } ]
)";

// Writes the program and the scenario into a fresh scratch folder; the defaults give a pair where
// both tests pass.
struct Dir {
    ScratchDir D;
    Dir(const char* program = kLight, const char* scenario = kScenario) {
        D.Write("light.il", program);
        D.Write("light.test.toml", scenario);
    }
    std::string operator/(const std::string& rel) const { return D / rel; }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Exit codes: 0 all pass, 4 a check failed, 1 compile error, 2 runtime error. A failure prints a
// table of cycles up to the failing one, with time at 10 ms per cycle (cycle 3 at 0.02 s). The
// columns are the variables the test names, which is why the second runtime failure lists only
// LAMP.
TEST(CliTest, OutputLinesAndExitCodes) {
    const struct {
        const char* program;
        int exitCode;
        const char* out;
    } cases[] = {
        {kLight, 0,
         "PASS lamp follows the button (3 cycles)\nPASS dark without the button (5 cycles)\n"
         "2 passed, 0 failed\n"},
        {kLate, 4,
         "FAIL lamp follows the button: at 0.02 s (cycle 3): LAMP = 0, expected 1\n"
         "    cycle    time  BUTTON  LAMP\n"
         "        1  0.00 s  0       0\n"
         "        2  0.01 s  1       0\n"
         "        3  0.02 s  1       0\n"
         "PASS dark without the button (5 cycles)\n"
         "1 passed, 1 failed\n"},
        {kBroken, 1,
         "FAIL lamp follows the button: compile error: Unknown identifier in file light.il in line 9 at "
         "column 12\n"
         "FAIL dark without the button: compile error: Unknown identifier in file light.il in line 9 "
         "at column 12\n"
         "0 passed, 2 failed\n"},
        {kDivides, 2,
         "FAIL lamp follows the button: runtime error at 0.00 s (cycle 1): Division by zero in file "
         "light.il in line 9\n"
         "    cycle    time  BUTTON  LAMP\n"
         "        1  0.00 s  0       0\n"
         "FAIL dark without the button: runtime error at 0.00 s (cycle 1): Division by zero in file "
         "light.il in line 9\n"
         "    cycle    time  LAMP\n"
         "        1  0.00 s  0\n"
         "0 passed, 2 failed\n"},
    };
    for (const auto& c : cases) {
        Dir d(c.program);
        const ProcessResult r = RunTest({d / "light.test.toml"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// Each case must stop with exit code 3 and nothing on standard output; the expected text is
// compared with the start of standard error. Scenario errors give line and column, e.g. 4:18 for
// the value of 'at'.
TEST(CliTest, UsageAndFileErrorsStopBeforeAnythingRuns) {
    const struct {
        std::vector<std::string> args; // "@" stands for the scratch folder
        const char* scenario;
        const char* err; // start of the first line of standard error, "@" as above
    } cases[] = {
        {{}, kScenario, "korvo-cli test: no scenario file given"},
        {{"--frobnicate", "@/light.test.toml"}, kScenario, "korvo-cli test: unknown option '--frobnicate'"},
        {{"@/light.test.toml", "--junit"}, kScenario, "korvo-cli test: --junit needs a file name"},
        {{"@/missing.toml"}, kScenario, "korvo-cli test: @/missing.toml: cannot read the file"},
        {{"@/light.test.toml"},
         "sources = [\"light.il\"]\n[[test]]\nname = \"x\"\nsteps = [ { at = \"soon\" } ]\n",
         "korvo-cli test: @/light.test.toml:4:18: 'at': 'soon' is no time"},
        {{"@/light.test.toml"},
         "sources = [\"light.il\"]\n[[test]]\nname = \"x\"\nsteps = [ { cycle = 1, expect = { LMAP = 1 } } "
         "]\n",
         "korvo-cli test: @/light.test.toml:4:35: unknown variable 'LMAP'"},
        {{"@/light.test.toml"},
         "sources = [\"nothere.il\"]\n[[test]]\nname = \"x\"\n",
         "korvo-cli test: cannot read '@/nothere.il'"},
        {{"@/light.test.toml"},
         "[[test]]\nname = \"x\"\n",
         "korvo-cli test: @/light.test.toml: names no program ('project' or 'sources'); give --project"},
    };
    for (const auto& c : cases) {
        Dir d(kLight, c.scenario);
        std::vector<std::string> args;
        // Each argument is taken as a copy, so replacing its first "@" with the folder path leaves
        // the table untouched.
        for (std::string a : c.args) {
            if (a.find('@') != std::string::npos)
                a.replace(a.find('@'), 1, d.D.str());
            args.push_back(a);
        }
        std::string err = c.err;
        if (err.find('@') != std::string::npos)
            err.replace(err.find('@'), 1, d.D.str());
        const ProcessResult r = RunTest(args);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(err, 0), 0u) << r.err;
    }
    // A bad second file stops the first from running.
    Dir d;
    d.D.Write("bad.toml", "projekt = 1\n");
    const ProcessResult r = RunTest({d / "light.test.toml", d / "bad.toml"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "korvo-cli test: " + (d / "bad.toml") +
                         ":1:1: unknown key 'projekt' (project, sources, tick, "
                         "plant, test)\n");

    const ProcessResult help = RunTest({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: korvo-cli test [OPTIONS] SCENARIO.toml...\n", 0), 0u) << help.out;
}

// The scenario names light.il, but --project runs the given project instead. Two submission
// folders with the same project file give exit code 0 for kLight and 4 for kLate.
TEST(CliTest, ProjectReplacesTheFilesProgram) {
    // One exercise, many submissions: the scenario names the model answer.
    Dir d;
    d.D.Write("ann/light.il", kLight);
    d.D.Write("ann/light.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n\n[POUFILENAMES]\nPOU0=light.il\n");
    d.D.Write("bob/light.il", kLate);
    d.D.Write("bob/light.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n\n[POUFILENAMES]\nPOU0=light.il\n");
    // The first folder holds kLight, which passes the scenario.
    const ProcessResult ann = RunTest({"--project", d / "ann/light.plp", d / "light.test.toml"});
    EXPECT_EQ(ann.exitCode, 0) << ann.out << ann.err;
    // The second folder holds kLate, whose lamp is one cycle slow, so the check in cycle 3 fails.
    const ProcessResult bob = RunTest({"--project", d / "bob/light.plp", d / "light.test.toml"});
    EXPECT_EQ(bob.exitCode, 4) << bob.err;
    EXPECT_EQ(bob.out.rfind("FAIL lamp follows the button: at 0.02 s (cycle 3): LAMP = 0, expected 1\n", 0),
              0u)
        << bob.out;
    // A single IL file works as well.
    EXPECT_EQ(RunTest({"--project", d / "bob/light.il", d / "light.test.toml"}).exitCode, 4);
}

TEST(CliTest, JUnitReportHasOneSuitePerFileAndValidates) {
    Dir d(kLate);
    // The test name holds <, >, & and escaped quotes, to check XML escaping further down.
    d.D.Write("other.test.toml",
              "sources = [\"light.il\"]\n[[test]]\nname = \"counts <cycles> & \\\"more\\\"\"\n"
              "steps = [ { cycle = 3, expect = { K = 3 } } ]\n");
    const std::string report = d / "report.xml";
    const ProcessResult r = RunTest({"--junit", report, d / "light.test.toml", d / "other.test.toml"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    // Starting two characters before the last "passed" takes the summary line, because both counts
    // are single digits.
    EXPECT_EQ(r.out.substr(r.out.rfind("passed") - 2), "2 passed, 1 failed\n");
    const std::string xml = ReadFile(report);
    // The totals cover both files: 2 + 1 tests, with the one failure from the kLate light test.
    EXPECT_NE(xml.find("<testsuites tests=\"3\" failures=\"1\" errors=\"0\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<testsuite name=\"" + (d / "light.test.toml") +
                       "\" tests=\"2\" failures=\"1\" errors=\"0\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testsuite name=\"" + (d / "other.test.toml") + "\" tests=\"1\" failures=\"0\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testcase name=\"lamp follows the button\" classname=\"light\""), std::string::npos)
        << xml;
    // The failure message is the text after "FAIL name: " in the console line, and the cycle table
    // follows as the element's body.
    EXPECT_NE(xml.find("<failure message=\"at 0.02 s (cycle 3): LAMP = 0, expected 1\" type=\"check failed\">"
                       "    cycle    time  BUTTON  LAMP\n"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"counts &lt;cycles&gt; &amp; &quot;more&quot;\""), std::string::npos) << xml;

    // The schema check is skipped when xmllint is missing; the text checks above have already run.
    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint not installed";
    const ProcessResult lint = RunProcess(
        "/bin/sh",
        {"-c", "xmllint --noout --schema '" KORVO_TEST_DATA_DIR "/scenario/junit.xsd' '" + report + "'"});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    // Compile and runtime errors are errors, not failures.
    Dir broken(kBroken);
    // The exit code is not checked here; the report file is written again for the broken program.
    RunTest({"--junit", report, broken / "light.test.toml"});
    const std::string errors = ReadFile(report);
    // Both tests fail to compile, so both count as errors, and none as failures.
    EXPECT_NE(errors.find("errors=\"2\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("<error message=\"compile error: Unknown identifier"), std::string::npos) << errors;
    const ProcessResult lint2 = RunProcess(
        "/bin/sh",
        {"-c", "xmllint --noout --schema '" KORVO_TEST_DATA_DIR "/scenario/junit.xsd' '" + report + "'"});
    EXPECT_EQ(lint2.exitCode, 0) << lint2.err;
}
