// korvo-cli check and dump on small fixture projects: exit codes and exact texts.
#include "process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using korvo::test::RunProcess;

// Joins the fixture folder and the name; KORVO_TEST_DATA_DIR must expand to a string literal,
// since it is glued to "/compiler/" by literal concatenation before the std::string + applies.
std::string Fixture(const std::string& name) {
    return KORVO_TEST_DATA_DIR "/compiler/" + name;
}

// Runs the built korvo-cli binary with these arguments; the result's exitCode, out and err are
// what every test below inspects.
korvo::test::ProcessResult Cli(const std::vector<std::string>& args) {
    return RunProcess(KORVO_CLI, args);
}

// Reads in binary mode so CR LF and every other byte stay as stored and the comparison with the
// dump output is exact; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A clean check is silent: exit 0 and nothing at all on stdout or stderr.
TEST(CliCheck, ProjectOfSeveralFilesCompiles) {
    auto r = Cli({"check", Fixture("main.il"), Fixture("flashes.il"), Fixture("twice.il")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

TEST(CliCheck, BundledExampleCompiles) {
    auto r = Cli({"check", KORVO_SOURCE_DIR "/examples/traffic_light/traffic_light.il"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Compile errors give exit 1 and one stderr line "MESSAGE in file NAME in line L at column C",
// with only the base name of the file; in the two multi-file cases the error is reported in
// whichever of the listed files the checker names, for example small.il when it brings a second
// PROGRAM after main.il.
TEST(CliCheck, CompileErrorsAreReportedLikeTheMainWindow) {
    struct Case {
        std::vector<std::string> files;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"unknown_operand.il"}, "Unknown identifier in file unknown_operand.il in line 6 at column 9\n"},
        {{"crlf_error.il"}, "Unknown identifier in file crlf_error.il in line 7 at column 13\n"},
        {{"main.il", "flashes.il"},
         "':' expected in file main.il in line 20 at column 10\n"}, // no Twice: a label
        {{"only_block.il"}, "No PROGRAM found in file only_block.il in line 1 at column 21\n"},
        {{"main.il", "small.il"}, "More than one PROGRAM in file small.il in line 1 at column 14\n"},
    };
    // Each case's fixtures are passed in the listed order after "check".
    for (const auto& c : cases) {
        std::vector<std::string> args = {"check"};
        for (const auto& f : c.files)
            args.push_back(Fixture(f));
        auto r = Cli(args);
        // The expected message is streamed so that a wrong exit code shows which case failed.
        EXPECT_EQ(r.exitCode, 1) << c.expected;
        EXPECT_EQ(r.err, c.expected);
        EXPECT_EQ(r.out, "");
    }
}

// --stdlib takes the next argument or a "--stdlib=FILE" value as the library. A library that does
// not compile or cannot be found, and a trailing --stdlib with no file, are usage or file errors
// (exit 3), unlike errors in the sources themselves (exit 1).
TEST(CliCheck, StdlibOption) {
    auto r = Cli({"check", "--stdlib", Fixture("mini_stdlib.il"), Fixture("uses_pulse.il")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = Cli({"check", Fixture("uses_pulse.il")}); // the standard library has no Pulse
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Unknown type identifier in file uses_pulse.il in line 3 at column 15\n");
    r = Cli({"check", "--stdlib=" + Fixture("broken_stdlib.il"), Fixture("uses_pulse.il")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("does not compile: Unknown identifier"), std::string::npos) << r.err;
    r = Cli({"check", "--stdlib", Fixture("nothing_here.il"), Fixture("uses_pulse.il")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("nothing_here.il"), std::string::npos) << r.err;
    r = Cli({"check", Fixture("uses_pulse.il"), "--stdlib"});
    EXPECT_EQ(r.exitCode, 3);
}

// Exit 3 covers every usage and file problem: no sources, an unreadable file (named in the
// message), a directory given as a source, an unknown option, an unknown command and no arguments
// at all.
TEST(CliCheck, UsageAndFileErrors) {
    auto r = Cli({"check"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
    r = Cli({"check", Fixture("main.il"), Fixture("missing.il")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("missing.il"), std::string::npos) << r.err;
    r = Cli({"check", KORVO_TEST_DATA_DIR "/compiler"});
    EXPECT_EQ(r.exitCode, 3);
    r = Cli({"check", "--frobnicate", Fixture("main.il")});
    EXPECT_EQ(r.exitCode, 3);
    r = Cli({"frobnicate"});
    EXPECT_EQ(r.exitCode, 3);
    r = Cli({});
    EXPECT_EQ(r.exitCode, 3);
}

// Help goes to stdout with exit 0; rfind(..., 0) == 0 checks that the version text starts with
// "korvo-cli ".
TEST(CliCheck, HelpAndVersion) {
    auto r = Cli({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: korvo-cli"), std::string::npos);
    EXPECT_NE(r.out.find("check"), std::string::npos);
    EXPECT_NE(r.out.find("dump"), std::string::npos);
    r = Cli({"check", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    r = Cli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("korvo-cli ", 0), 0u) << r.out;
}

// The whole listing is compared with the stored text, so any change in column layout fails here.
TEST(CliDump, ListingMatchesTheExpectedText) {
    auto r = Cli({"dump", Fixture("small.il")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ReadFile(Fixture("small.dump")));
}

// In the shown output the project's POUs are numbered 11, 12 and 13 in argument order, while TON
// appears as POU 7 only under --all; library POUs are thus numbered before the project's and
// hidden by default.
TEST(CliDump, ListsTheCompiledPOUsOfTheProject) {
    auto r = Cli({"dump", Fixture("main.il"), Fixture("flashes.il"), Fixture("twice.il")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("POU 11 PROGRAM Main (main.il)"), std::string::npos);
    EXPECT_NE(r.out.find("POU 12 FUNCTION_BLOCK Flashes (flashes.il)"), std::string::npos);
    EXPECT_NE(r.out.find("POU 13 FUNCTION Twice (twice.il)"), std::string::npos);
    EXPECT_NE(r.out.find("returns INT at byte 2"), std::string::npos);
    EXPECT_NE(r.out.find("CALLFUN    -   POU 13 Twice"), std::string::npos);
    EXPECT_EQ(r.out.find("FUNCTION_BLOCK TON"), std::string::npos); // library only with --all
    r = Cli({"dump", "--all", Fixture("main.il"), Fixture("flashes.il"), Fixture("twice.il")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("POU 7 FUNCTION_BLOCK TON"), std::string::npos);
    EXPECT_NE(r.out.find("GET_TIME"), std::string::npos);
}

// A VAR_IN_OUT is a two-byte slot; the caller binds it, the block reads and writes through it;
// a direct address inside a block is absolute.
TEST(CliDump, ReferencesAndAbsoluteAddresses) {
    // Each expected line must appear verbatim, padding and trailing newline included, so the
    // dump's column widths are part of what is tested.
    auto r = Cli({"dump", KORVO_SOURCE_DIR "/docs/examples/inout/inout.plp"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {
             "    LO                   VAR_IN_OUT   INT              byte 6        size 16 bits  "
             "(reference)\n",
             "        5  line 11    BIND       -   byte 58 := frame 0 byte 48 : INT\n",
             "        3  line 11    BIND       -   byte 2 := through the reference at frame 0 byte 6 : INT\n",
             "        1  line 9     GT         -   through the reference at frame 0 byte 8 : INT\n",
             "        9  line 14    ST         -   absolute byte 16.0 : BOOL\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

// dump reports compile errors exactly as check does (exit 1, same message, empty stdout), and dump
// without sources is a usage error.
TEST(CliDump, CompileErrorAndUsage) {
    auto r = Cli({"dump", Fixture("unknown_operand.il")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Unknown identifier in file unknown_operand.il in line 6 at column 9\n");
    EXPECT_EQ(r.out, "");
    r = Cli({"dump"});
    EXPECT_EQ(r.exitCode, 3);
}

} // namespace
