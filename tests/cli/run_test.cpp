// korvo-cli run: options, output forms and exit codes.
#include "process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using korvo::test::ProcessResult;
using korvo::test::RunProcess;

namespace {

const std::string kFix = KORVO_TEST_DATA_DIR "/run/";

// Takes the arguments by value, so putting "run" in front does not change the caller's vector.
ProcessResult RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), "run");
    return RunProcess(KORVO_CLI, args);
}

TEST(CliRun, PrintsVariablesMembersAndDirectAddressesAsWritten) {
    // Names are matched regardless of case ("minus", "delay.et") and printed as written, in
    // --print order.
    auto r =
        RunCli({"--cycles", "4", "--set", "%IX0.0=1", "--print", "minus", "--print", "%QX0.1", "--print",
                "%QB1", "--print", "Hold", "--print", "Delay.Q", "--print", "delay.et", kFix + "plant.il"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "minus = -4\n"
                     "%QX0.1 = 1\n"
                     "%QB1 = 4\n"
                     "Hold = t#25ms\n"
                     "Delay.Q = 1\n"
                     "delay.et = t#25ms\n");
    EXPECT_EQ(r.err, "");
}

TEST(CliRun, DatesAndRealsAreShownAsLiteralsAndForcedByType) {
    auto r = RunCli(
        {"--print", "Stop", "--print", "Day", "--print", "Stamp", "--print", "Scaled", kFix + "calendar.il"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Stop = TOD#16:00:00\nDay = D#2024-02-29\nStamp = DT#2024-02-28-22:00:00\nScaled = 20.0\n");
    // Each --force value is parsed by the declared type of its variable.
    r = RunCli({"--force", "Start=TOD#06:00:00.5", "--force", "Gain=-0.5", "--force",
                "Stamp=DT#2023-12-31-21:00:00", "--print", "Stop", "--print", "Day", "--print", "Scaled",
                kFix + "calendar.il"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Stop = TOD#14:30:00.5\nDay = D#2024-01-01\nScaled = -5.0\n");

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"Day=D#2023-02-29",
         "korvo-cli run: --force Day: invalid value 'D#2023-02-29': Invalid date: February 2023 has 28 days"},
        {"Start=12",
         "korvo-cli run: --force Start: a TIME_OF_DAY is forced to a time of day such as TOD#12:30:00"},
        {"Gain=T#1s", "korvo-cli run: --force Gain: a REAL is forced to a number such as 1.5 or -2.0E3"},
    };
    for (const auto& [force, message] : refused) {
        // Only the first line of standard error is compared; if there is no newline, find gives
        // npos and substr keeps the whole text.
        r = RunCli({"--force", force, kFix + "calendar.il"});
        EXPECT_EQ(r.exitCode, 3) << force;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), message);
    }
}

TEST(CliRun, TracesEveryCycleAndAppliesWritesBeforeTheirCycle) {
    // "--at K:" applies a write before cycle K. Start shows 1 from cycle 2, and Delay.ET rises 10
    // ms per tick from cycle 3. 16#1234 = 4660 shows up as LevelCopy in cycle 4. %IB0=0 before
    // cycle 5 clears Start and resets ET.
    auto r = RunCli({"--cycles", "5", "--tick", "10", "--at", "2:%IX0.0=1", "--at", "4:%IW2=16#1234", "--at",
                     "5:%IB0=0", "--trace", "Count,Start,Motor,Delay.ET,LevelCopy", kFix + "plant.il"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "cycle 1: Count=1 Start=0 Motor=0 Delay.ET=t#0ms LevelCopy=0\n"
                     "cycle 2: Count=2 Start=1 Motor=0 Delay.ET=t#0ms LevelCopy=0\n"
                     "cycle 3: Count=3 Start=1 Motor=0 Delay.ET=t#10ms LevelCopy=0\n"
                     "cycle 4: Count=4 Start=1 Motor=0 Delay.ET=t#20ms LevelCopy=4660\n"
                     "cycle 5: Count=5 Start=0 Motor=0 Delay.ET=t#0ms LevelCopy=4660\n");
}

TEST(CliRun, TickDrivesTheTimers) {
    // As the trace test shows, ET is still 0 in the first cycle with Start and grows by one tick
    // per cycle after that. With a 30 ms tick, cycle 2 reaches 30 ms, past the 25 ms delay; with 1
    // ms it reaches only 1 ms.
    auto slow =
        RunCli({"--cycles", "2", "--tick", "30", "--set", "%IX0.0=1", "--print", "Motor", kFix + "plant.il"});
    EXPECT_EQ(slow.out, "Motor = 1\n") << slow.err;
    auto fast =
        RunCli({"--cycles", "2", "--tick", "1", "--set", "%IX0.0=1", "--print", "Motor", kFix + "plant.il"});
    EXPECT_EQ(fast.out, "Motor = 0\n") << fast.err;
}

TEST(CliRun, ValueForms) {
    // With zero cycles, the values set are printed as they are. 2#1000000000000001 = 32769, and it
    // sets %IX2.0 and %IX3.7, so the word spans bytes 2 and 3 with its low bit at 2.0.
    auto r = RunCli({"--cycles", "0", "--set", "%IW2=2#1000000000000001", "--set", "%QB1=255", "--print",
                     "%IW2", "--print", "%IX2.0", "--print", "%IX3.7", "--print", "%QB1", "--print", "Count",
                     kFix + "plant.il"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "%IW2 = 32769\n%IX2.0 = 1\n%IX3.7 = 1\n%QB1 = 255\nCount = 0\n");
}

TEST(CliRun, ReadsCrLfSources) {
    auto r = RunCli({"--print", "X", kFix + "crlf.il"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "X = 7\n");
}

TEST(CliRun, StatsGoToStderr) {
    // Statistics go to standard error only, which leaves standard output empty.
    auto r = RunCli({"--cycles", "3", "--stats", kFix + "plant.il"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cycles: 3\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("instructions: "), std::string::npos);
    EXPECT_NE(r.err.find("wall time: "), std::string::npos);
    EXPECT_NE(r.err.find("instructions per second: "), std::string::npos);
}

TEST(CliRun, CompileErrorExitsOneLikeCheck) {
    // A compile error exits with 1 and gives the same message as "korvo-cli check".
    auto r = RunCli({kFix + "badcompile.il"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Unknown identifier in file badcompile.il in line 5 at column 9\n");
    auto check = RunProcess(KORVO_CLI, {"check", kFix + "badcompile.il"});
    EXPECT_EQ(check.err, r.err);
}

TEST(CliRun, RuntimeErrorExitsTwoWithPosition) {
    // Cycles 1 and 2 are traced (50, 100) before the error, then the run stops with exit code 2.
    auto r = RunCli({"--cycles", "5", "--trace", "X", kFix + "overflow.il"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Runtime error: Result out of range in file overflow.il in line 6\n");
    EXPECT_EQ(r.out, "cycle 1: X=50\ncycle 2: X=100\n") << "cycles before the error are traced";
    auto div = RunCli({kFix + "divzero.il"});
    EXPECT_EQ(div.exitCode, 2);
    EXPECT_EQ(div.err, "Runtime error: Division by zero in file divzero.il in line 9\n");
}

TEST(CliRun, RuntimeErrorInALibraryBlockNamesTheLibraryLine) {
    // The position given is the line in the library file where the block failed, not the place in
    // usefault.il that calls it.
    auto r = RunCli({"--stdlib", kFix + "faultylib.il", kFix + "usefault.il"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Runtime error: Division by zero in file faultylib.il in line 14\n");
}

TEST(CliRun, UsageAndFileErrorsExitThree) {
    // Each entry must give exit code 3, a message on standard error and nothing on standard
    // output. Cases include bit 8 of a byte, 256 for a byte, 2 for a bit, cycle 0 for --at, a
    // function block instance or a member of a plain variable for --print, an empty trace list, a
    // missing file and a folder.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", kFix + "plant.il"},
        {"--cycles", kFix + "plant.il"},
        {"--cycles", "-1", kFix + "plant.il"},
        {"--tick", "x", kFix + "plant.il"},
        {"--set", "%IX0.8=1", kFix + "plant.il"},
        {"--set", "%IB0=256", kFix + "plant.il"},
        {"--set", "%IX0.0=2", kFix + "plant.il"},
        {"--set", "%IB0", kFix + "plant.il"},
        {"--set", "%IB0=12z", kFix + "plant.il"},
        {"--at", "0:%IB0=1", kFix + "plant.il"},
        {"--at", "%IB0=1", kFix + "plant.il"},
        {"--print", "Nothing", kFix + "plant.il"},
        {"--print", "Delay", kFix + "plant.il"},
        {"--print", "Count.X", kFix + "plant.il"},
        {"--trace", ",", kFix + "plant.il"},
        {kFix + "missing.il"},
        {kFix},
    };
    for (const auto& args : cases) {
        auto r = RunCli(args);
        // The arguments are joined only to name the failing case in the message.
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_EQ(r.exitCode, 3) << joined << "\n" << r.err;
        EXPECT_FALSE(r.err.empty()) << joined;
        EXPECT_EQ(r.out, "") << joined;
    }
}

TEST(CliRun, HelpListsTheRunOptions) {
    auto r = RunCli({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* option : {"--cycles N", "--tick MS", "--set ADDR=VALUE", "--at K:ADDR=VALUE",
                               "--print NAME", "--trace N1,N2", "--stats"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(CliRun, NoProgramAmongTheSources) {
    auto dir = std::filesystem::temp_directory_path() / "korvo_cli_run_test";
    std::filesystem::create_directories(dir);
    auto file = (dir / "fb.il").string();
    // The source holds only a function block, so there is no program to run.
    std::ofstream(file) << "FUNCTION_BLOCK ONLY\nVAR\n    X : INT\nEND_VAR\n    LD X\nEND_FUNCTION_BLOCK\n";
    auto r = RunCli({file});
    // Only exit codes 0 (success) and 2 (runtime error) are ruled out.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.exitCode, 2);
    EXPECT_FALSE(r.err.empty());
    std::filesystem::remove_all(dir);
}

} // namespace
