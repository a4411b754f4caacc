// The project's scenario files in its own section of the .plp: stored relative to the project,
// read back absolute, kept when the project is saved, and the rest of the file left alone.
#include "project/project_file.h"
#include "project/safe_file.h"

#include "project_fakes.h"

#include <gtest/gtest.h>

using namespace korvo;
using korvo::testkit::ScratchDir;

namespace {

// Reads the whole file; if reading fails, the current test fails with the error text.
std::string Read(const std::string& path) {
    std::string content, error;
    EXPECT_TRUE(ReadFileBytes(path, content, error)) << error;
    return content;
}

} // namespace

// Scenario paths are stored relative to the .plp's folder: p/tests/light.test.toml becomes
// tests/light.test.toml, and a file outside that folder gets a ../ step. Other sections, such as
// BREAKPOINTS, stay byte for byte. Saving the project keeps the section, and an empty list removes
// it.
TEST(ProjectFileScenarios, StoredRelativeKeptOnSaveRemovedWhenEmpty) {
    ScratchDir dir;
    const std::string plp =
        dir.Write("p/light.plp", "[COMMON]\r\nID=MERLO19\r\nPOUCOUNT=1\r\n\r\n[POUFILENAMES]\r\n"
                                 "POU0=light.il\r\n\r\n[BREAKPOINTS]\r\nFILE0=light.il\r\nLINES0=3\r\n");
    const std::vector<std::string> files{dir / "p/tests/light.test.toml", dir / "shared/exercise.toml"};
    std::string error;
    ASSERT_TRUE(WriteScenarioFiles(plp, files, error)) << error;
    const std::string text = Read(plp);
    EXPECT_NE(text.find("[KORVO_SCENARIOS]\r\nFILE0=tests/light.test.toml\r\nFILE1=../shared/exercise.toml\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[BREAKPOINTS]\r\nFILE0=light.il\r\nLINES0=3\r\n"), std::string::npos) << text;
    EXPECT_EQ(ReadScenarioFiles(plp), files);

    // Saving the project keeps the section.
    ASSERT_TRUE(WriteProjectFile(plp, {dir / "p/light.il", dir / "p/blink.il"}, error)) << error;
    EXPECT_EQ(ReadScenarioFiles(plp), files);

    ASSERT_TRUE(WriteScenarioFiles(plp, {}, error)) << error;
    EXPECT_EQ(Read(plp).find("SCENARIOS"), std::string::npos);
    EXPECT_TRUE(ReadScenarioFiles(plp).empty());
}

// Section and key names match in any letter case. Entries come back in number order (0, 2, 10).
// Non-numeric keys, empty values, other keys and a second entry naming the same file are skipped.
TEST(ProjectFileScenarios, ReadsInNumberOrderAndSkipsJunk) {
    ScratchDir dir;
    const std::string plp =
        dir.Write("a.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=0\n[korvo_scenarios]\nfile10=c.toml\n"
                           "FILE2=b.toml\nFILEX=x.toml\nFILE3=\nOTHER=y.toml\nFile0=a.toml\n"
                           "FILE4=a.toml\n");
    EXPECT_EQ(ReadScenarioFiles(plp),
              (std::vector<std::string>{dir / "a.toml", dir / "b.toml", dir / "c.toml"}));
    // A missing project file reads as no scenarios, but writing to it fails and sets error.
    EXPECT_TRUE(ReadScenarioFiles(dir / "missing.plp").empty());
    std::string error;
    EXPECT_FALSE(WriteScenarioFiles(dir / "missing.plp", {dir / "a.toml"}, error));
    EXPECT_FALSE(error.empty());
}
