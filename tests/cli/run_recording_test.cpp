// korvo-cli run --vcd / --csv: the logic analyzer recording of a run written to files.
#include "process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using korvo::test::RunProcess;

namespace {

const std::string kPlant = KORVO_TEST_DATA_DIR "/run/plant.il";

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits on '\n' with getline, which drops the newline. A trailing newline adds no empty last
// element, so the CSV rows are the header plus one per sample.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Each test gets a folder named with a random number; SetUp creates it and TearDown deletes it
// with everything written inside.
struct CliRunVcd : ::testing::Test {
    // A folder of its own: ctest runs the tests side by side, and other builds may run them too.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("korvo_cli_run_vcd_" + std::to_string(std::random_device{}()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

} // namespace

TEST_F(CliRunVcd, WritesBothFormatsOfTheRecording) {
    const auto vcd = dir / "plant.vcd", csv = dir / "plant.csv";
    auto r = RunProcess(KORVO_CLI, {"run", "--cycles", "4", "--set", "%IX0.0=1", "--vcd", vcd.string(),
                                    "--csv", csv.string(), "--print", "Delay.Q", kPlant});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Delay.Q = 1\n");

    const auto rows = Lines(ReadAll(csv));
    // A header plus at least nine samples over four cycles.
    ASSERT_GT(rows.size(), 9u);
    // Signal names appear in upper case, each twice: first the program view, then the same signal
    // "(outside)".
    EXPECT_EQ(rows[0], "sample,cycle,phase,pou_change,START,MOTOR,DELAY.IN,DELAY.Q,DELAY.RUNNING,"
                       "START (outside),MOTOR (outside),DELAY.IN (outside),DELAY.Q (outside),"
                       "DELAY.RUNNING (outside)");
    // The first eight characters cover sample, cycle, phase and pou_change: sample 1, cycle 0,
    // phase 1, change 1.
    EXPECT_EQ(rows[1].substr(0, 8), "1,0,1,1,") << "input phase of cycle 0 after the POU change";
    // The last two samples: the motor is on in the program view, outside only from the output phase.
    auto afterNumber = [](const std::string& l) { return l.substr(l.find(',')); };
    // Reading the columns: cycle 3, phase 0, MOTOR is 1 in the program view but MOTOR (outside) is
    // still 0. In the last row (phase 1) both are 1.
    EXPECT_EQ(afterNumber(rows[rows.size() - 2]), ",3,0,0,1,1,1,1,1,1,0,1,1,1");
    EXPECT_EQ(afterNumber(rows.back()), ",3,1,0,1,1,1,1,1,1,1,1,1,1");

    const std::string text = ReadAll(vcd);
    EXPECT_NE(text.find("$scope module program $end"), std::string::npos);
    EXPECT_NE(text.find("$scope module DELAY $end"), std::string::npos);
    EXPECT_NE(text.find(" RUNNING $end"), std::string::npos);
    EXPECT_NE(text.find("$enddefinitions $end"), std::string::npos);
    // The VCD must end with a timestamp equal to the number of samples, the CSV rows minus the
    // header. For example, 10 rows give a file ending in "#9\n", and substr takes its last three
    // characters.
    EXPECT_EQ(text.substr(text.size() - std::to_string(rows.size() - 1).size() - 2),
              "#" + std::to_string(rows.size() - 1) + "\n");
}

TEST_F(CliRunVcd, UnwritableFileAndMissingName) {
    // The folder "no" does not exist, so the file cannot be created and the run ends with exit
    // code 3.
    auto r = RunProcess(KORVO_CLI, {"run", "--vcd", (dir / "no" / "x.vcd").string(), kPlant});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "korvo-cli run: Cannot write file " + (dir / "no" / "x.vcd").string() + "\n");
    // "--vcd" is the last argument here, so it has no file name; only the first 35 characters of
    // the message are compared.
    r = RunProcess(KORVO_CLI, {"run", kPlant, "--vcd"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err.substr(0, 35), "korvo-cli run: --vcd needs a file n");
}

TEST_F(CliRunVcd, WholeRunWithChosenSignalsAndNumbersAsVectors) {
    const auto vcd = dir / "whole.vcd";
    // With "--sampling cycle" there is one sample per cycle, so 200 cycles give timestamps up to
    // #200.
    auto r = RunProcess(KORVO_CLI, {"run", "--cycles", "200", "--set", "%IW2=1234", "--set", "%IX0.0=1",
                                    "--vcd", vcd.string(), "--signals", "Count, Minus,Delay.ET,%IW2,Motor",
                                    "--sampling", "cycle", kPlant});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadAll(vcd);
    for (const char* decl :
         {" 16 ", " Count $end", " Minus $end", "$scope module Delay $end", " ET $end", " %IW2 $end",
          " Motor $end", "$var integer 16 ", "$var wire 32 ", "$var wire 1 "})
        EXPECT_NE(text.find(decl), std::string::npos) << decl;
    // Every cycle is there, not only the newest 500 samples, and nothing else lies around.
    EXPECT_EQ(text.substr(text.size() - 5), "#200\n");
    EXPECT_NE(text.find("\n#199\n"), std::string::npos);
    EXPECT_NE(text.find("b10011010010 "), std::string::npos) << "%IW2 = 1234";
    EXPECT_FALSE(std::filesystem::exists(vcd.string() + ".tmp"));

    // The ring: only the newest 50 samples.
    r = RunProcess(KORVO_CLI, {"run", "--cycles", "200", "--vcd", vcd.string(), "--vcd-depth", "50",
                               "--signals", "Count", "--sampling", "cycle", kPlant});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string ring = ReadAll(vcd);
    EXPECT_EQ(ring.substr(ring.size() - 4), "#50\n");
    // The oldest sample kept belongs to cycle 200 - 50 + 1 = 151, and Count equals the cycle
    // number.
    EXPECT_NE(ring.find("b10010111 "), std::string::npos) << "Count = 151 in the oldest sample held";
}

TEST_F(CliRunVcd, RecordingOptionErrors) {
    const auto vcd = (dir / "x.vcd").string();
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--vcd", vcd, "--signals", "Count,Nope"}, "korvo-cli run: --signals: unknown variable 'Nope'\n"},
        {{"--vcd", vcd, "--signals", "Delay"},
         "korvo-cli run: --signals: 'Delay' is a function block instance"},
        {{"--vcd", vcd, "--vcd-depth", "5"}, "korvo-cli run: invalid depth '5' (10 to 2000000 samples)\n"},
        {{"--signals", "Count"}, "korvo-cli run: --signals, --vcd-depth and --sampling need --vcd FILE\n"},
        {{"--vcd", vcd, "--sampling", "hourly"},
         "korvo-cli run: invalid sampling 'hourly' (step or cycle)\n"},
    };
    // Each bad option must fail with exit code 3 before any recording file or its ".tmp" companion
    // is created.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(kPlant);
        auto r = RunProcess(KORVO_CLI, args);
        EXPECT_EQ(r.exitCode, 3) << c.error;
        // Only the length of the expected text is compared, so the 'Delay' case may carry more
        // text after it.
        EXPECT_EQ(r.err.substr(0, c.error.size()), c.error);
        EXPECT_FALSE(std::filesystem::exists(vcd));
        EXPECT_FALSE(std::filesystem::exists(vcd + ".tmp"));
    }
}
