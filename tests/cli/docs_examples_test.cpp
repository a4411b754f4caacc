// The manual's examples (docs/examples) through the real korvo-cli: every example program
// compiles and runs, the outputs the manual shows are what the program prints, and every
// example of a message produces exactly that message.
#include "process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using korvo::test::ProcessResult;
using korvo::test::RunProcess;

namespace {

// Root of the manual's examples in the source tree; every path below is built from it.
const fs::path kExamples = fs::path(KORVO_SOURCE_DIR) / "docs" / "examples";

ProcessResult Cli(std::vector<std::string> args) {
    return RunProcess(KORVO_CLI, args);
}

// The name may include a subfolder, as in "calls/calls.plp".
std::string Example(const std::string& name) {
    return (kExamples / name).string();
}

// directory_iterator gives no fixed order, so lists are sorted before use to keep the runs and the
// order of project files deterministic.
std::vector<fs::path> Sorted(std::vector<fs::path> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The examples that are programs: single files at the top, projects (.plp) in folders.
std::vector<fs::path> ExamplePrograms() {
    // Top-level .il files count as programs; inside each subfolder except "errors" only .plp files
    // count, so the .il files of a project are never run on their own. Deeper folders are not
    // searched.
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(kExamples)) {
        if (e.is_regular_file() && e.path().extension() == ".il")
            found.push_back(e.path());
        if (e.is_directory() && e.path().filename() != "errors")
            for (const auto& f : fs::directory_iterator(e.path()))
                if (f.path().extension() == ".plp")
                    found.push_back(f.path());
    }
    return Sorted(found);
}

TEST(DocsExamples, EveryExampleProgramCompilesAndRuns) {
    const auto programs = ExamplePrograms();
    // The lower bound keeps a wrong or empty examples path from passing the loop below with
    // nothing checked.
    ASSERT_GE(programs.size(), 5u) << "examples not found in " << kExamples;
    for (const fs::path& p : programs) {
        // Each program runs 20 cycles; only the exit code is checked here, the printed values are
        // checked in the next test.
        auto r = Cli({"run", "--cycles", "20", p.string()});
        EXPECT_EQ(r.exitCode, 0) << p << "\n" << r.err;
    }
}

// Outputs shown in the manual's pages, command for command.
TEST(DocsExamples, OutputsShownInTheManual) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // stdout is compared exactly: --print writes "NAME = VALUE" lines in option order, and --trace
    // writes one "cycle K:" line per cycle.
    const Case cases[] = {
        {{"run", "--set", "%IX0.0=1", "--print", "lamp", Example("first.il")}, "lamp = 1\n"},
        {{"run", "--set", "%IX0.0=1", "--set", "%IX0.1=1", "--print", "lamp", Example("first.il")},
         "lamp = 0\n"},
        {{"run", "--print", "small", "--print", "mask", "--print", "wait", Example("literals.il")},
         "small = -100\nmask = 165\nwait = t#1m30s\n"},
        {{"run", "--print", "shift_end", "--print", "day", "--print", "late", Example("dates.il")},
         "shift_end = TOD#14:30:00\nday = D#2024-02-29\nlate = 1\n"},
        {{"run", "--print", "sum", "--print", "rest", "--print", "rolled", "--print", "inverted", "--print",
          "nested", Example("operations.il")},
         "sum = 44\nrest = 2\nrolled = 3\ninverted = 126\nnested = 2\n"},
        {{"run", "--cycles", "2", "--set", "%IX0.0=1", "--at", "2:%IX0.1=1", "--trace", "motor,total",
          Example("jumps.il")},
         "cycle 1: motor=1 total=55\ncycle 2: motor=0 total=55\n"},
        {{"run", "--cycles", "5", "--at", "2:%IX0.0=1", "--at", "3:%IX0.0=0", "--at", "4:%IX0.0=1", "--trace",
          "mean,light", Example("calls/calls.plp")},
         "cycle 1: mean=15 light=0\ncycle 2: mean=15 light=1\ncycle 3: mean=15 light=1\n"
         "cycle 4: mean=15 light=0\ncycle 5: mean=15 light=0\n"},
        {{"run", "--print", "a", "--print", "b", "--print", "sorted", Example("inout/inout.plp")},
         "a = 4\nb = 9\nsorted = 1\n"},
        {{"run", "--cycles", "9", "--at", "2:%IX0.0=1", "--at", "4:%IX0.0=0", "--at", "6:%IX0.0=1", "--trace",
          "start,on_delay.Q,off_delay.Q,pulse.Q", Example("timers.il")},
         "cycle 1: start=0 on_delay.Q=0 off_delay.Q=0 pulse.Q=0\n"
         "cycle 2: start=1 on_delay.Q=0 off_delay.Q=1 pulse.Q=1\n"
         "cycle 3: start=1 on_delay.Q=0 off_delay.Q=1 pulse.Q=1\n"
         "cycle 4: start=0 on_delay.Q=0 off_delay.Q=1 pulse.Q=1\n"
         "cycle 5: start=0 on_delay.Q=0 off_delay.Q=1 pulse.Q=0\n"
         "cycle 6: start=1 on_delay.Q=0 off_delay.Q=1 pulse.Q=1\n"
         "cycle 7: start=1 on_delay.Q=0 off_delay.Q=1 pulse.Q=1\n"
         "cycle 8: start=1 on_delay.Q=0 off_delay.Q=1 pulse.Q=1\n"
         "cycle 9: start=1 on_delay.Q=1 off_delay.Q=1 pulse.Q=0\n"},
        {{"run", "--cycles", "5", "--at", "2:%IX0.0=1", "--at", "5:%IX0.0=0", "--trace",
          "clock.Q,clock.CDT,working", Example("clock.il")},
         "cycle 1: clock.Q=0 clock.CDT=t#7h59m59s980ms working=0\n"
         "cycle 2: clock.Q=1 clock.CDT=t#7h59m59s980ms working=0\n"
         "cycle 3: clock.Q=1 clock.CDT=t#7h59m59s990ms working=0\n"
         "cycle 4: clock.Q=1 clock.CDT=t#8h working=1\n"
         "cycle 5: clock.Q=0 clock.CDT=t#7h59m59s980ms working=0\n"},
        {{"run", "--cycles", "60", "--vis", Example("cart/cart.sdf"), "--click", "START@3", "--print",
          "at_right", "--print", "go_left", Example("cart/cart.plp")},
         "at_right = 1\ngo_left = 0\n"},
        {{"run", "--cycles", "320", "--vis", Example("cart/cart.sdf"), "--click", "START@3", "--print",
          "at_left", "--print", "trips", Example("cart/cart.plp")},
         "at_left = 1\ntrips = 1\n"},
    };
    // The last argument is the example file, used to name the failing case.
    for (const Case& c : cases) {
        auto r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args.back() << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.back();
    }
}

// docs/examples/errors: one example per message. A file, or a folder whose files form the
// project, starts with "// Expected: MESSAGE"; the first line korvo-cli prints must begin
// with that message, followed by the place ("in file ...").
TEST(DocsExamples, EveryMessageExampleShowsItsMessage) {
    // Each entry is the sorted file list of one message example.
    std::vector<std::vector<std::string>> projects;
    for (const auto& e : fs::directory_iterator(kExamples / "errors")) {
        std::vector<fs::path> files;
        // A folder contributes all its .il files as one project; a top-level .il file is a project
        // alone; anything else is skipped.
        if (e.is_directory()) {
            for (const auto& f : fs::directory_iterator(e.path()))
                if (f.path().extension() == ".il")
                    files.push_back(f.path());
        } else if (e.path().extension() == ".il") {
            files.push_back(e.path());
        }
        std::vector<std::string> args;
        for (const fs::path& f : Sorted(files))
            args.push_back(f.string());
        // Folders without .il files add nothing, so they do not count toward the minimum below.
        if (!args.empty())
            projects.push_back(args);
    }
    // At least 20 message examples must be found, so a moved folder cannot pass silently.
    ASSERT_GE(projects.size(), 20u);
    for (const auto& files : projects) {
        // Every file's first line is inspected; if several carry the tag, the last file in sorted
        // order decides.
        std::string expected;
        for (const std::string& f : files) {
            std::ifstream in(f);
            std::string first;
            std::getline(in, first);
            const std::string tag = "// Expected: ";
            // rfind(tag, 0) == 0 is a prefix test.
            if (first.rfind(tag, 0) == 0)
                expected = first.substr(tag.size());
        }
        ASSERT_FALSE(expected.empty()) << files.front() << ": no \"// Expected:\" line";
#ifdef __SANITIZE_ADDRESS__
        // The watchdog needs tens of millions of instructions; an instrumented build takes
        // minutes for them. The limit itself is tested in the soft PLC's own tests.
        if (expected.find("Cycle watchdog") != std::string::npos)
            continue;
#endif
        std::vector<std::string> args = {"run"};
        args.insert(args.end(), files.begin(), files.end());
        auto r = Cli(args);
        // A message starting with "Runtime error: " must come from running the program (exit 2);
        // every other message is a compile error (exit 1).
        const bool runtime = expected.rfind("Runtime error: ", 0) == 0;
        EXPECT_EQ(r.exitCode, runtime ? 2 : 1) << files.front() << "\n" << r.err;
        // Only the first stderr line is checked, and it must begin with the message immediately
        // followed by " in file ", so the place must come directly after the text given in the
        // example.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')).rfind(expected + " in file ", 0), 0u)
            << files.front() << "\nexpected: " << expected << "\nprinted:  " << r.err;
    }
}

} // namespace
