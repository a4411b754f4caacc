// Project and file operations with scripted prompts and a fake editor view: generated names,
// modified flags, save questions, dialogs, the command line, and what ends up on disk.
#include "project/project_manager.h"
#include "project_fakes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvo;
using namespace korvo::testkit;
namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

namespace {

// The one transcript line expected when an opened project has no PROGRAM POU.
const char* kNoMain = "message: ERROR: This Project has no Main-POU. It will not run correctly.";

} // namespace

// GeneratedName keeps the counter's last two decimal digits, so 100 gives 00, 123 gives 23 and
// 1001 gives 01.
TEST(GeneratedNames, TwoDigitsOfTheCounter) {
    struct Case {
        int counter;
        const char* name;
    } cases[] = {{1, "noname01.il"},   {9, "noname09.il"},   {12, "noname12.il"},  {99, "noname99.il"},
                 {100, "noname00.il"}, {123, "noname23.il"}, {1001, "noname01.il"}};
    for (const auto& c : cases)
        EXPECT_EQ(GeneratedName("noname", c.counter, ".il"), c.name) << c.counter;
}

// Each NewProject moves both the project counter and the file counter on by one. After 100
// projects both have wrapped to 00, and the next NewFile gets 01.
TEST(GeneratedNames, HundredthProjectWrapsToZero) {
    ProjectRig rig;
    for (int i = 1; i <= 99; ++i)
        rig.Manager.NewProject();
    EXPECT_EQ(rig.Project().FileName, "project99.plp");
    rig.Manager.NewProject();
    EXPECT_EQ(rig.Project().FileName, "project00.plp");
    // Every new project brought one new file; the file counter ran along and wrapped too.
    EXPECT_EQ(rig.File(0).FileName, "noname00.il");
    rig.Manager.NewFile();
    EXPECT_EQ(rig.File(1).FileName, "noname01.il");
}

// With no arguments RestoreDesktop builds a new project: a generated, unnamed .plp, no main
// program (-1), one reset, no prompts, and one generated file behind the library POUs.
TEST(NewProject, StartWithoutArguments) {
    ProjectRig rig;
    rig.Manager.RestoreDesktop({});
    const TProjectDesc& p = rig.Project();
    EXPECT_EQ(p.FileType, TFileType::FTPLC);
    EXPECT_EQ(p.FileName, "project01.plp");
    EXPECT_FALSE(p.FNameValid);
    EXPECT_FALSE(p.Modified);
    EXPECT_EQ(p.MainPOU, -1);
    EXPECT_EQ(rig.Title, "Korvo - project01.plp");
    EXPECT_EQ(rig.View.Captions(), Lines{"noname01.il"});
    EXPECT_EQ(rig.View.Current, 0);
    EXPECT_EQ(rig.Resets, 1);
    // With the rig's 11 library POUs at indices 0 to 10, the file sits at index 11. The library
    // POUs arrive already compiled.
    ASSERT_EQ(p.POUList.size(), 12u); // 11 library POUs, then the file
    EXPECT_TRUE(p.POUList[10]->Compiled);
    EXPECT_FALSE(rig.File(0).FNameValid);
    EXPECT_TRUE(rig.Prompts.Transcript.empty());

    // Adding a file makes its tab current and marks the project Modified.
    rig.Manager.OnAddNewFile();
    EXPECT_EQ(rig.View.Captions(), (Lines{"noname01.il", "noname02.il"}));
    EXPECT_EQ(rig.View.Current, 1);
    EXPECT_TRUE(p.Modified);
}

// File 0 sits at POU index lib for any library size, including an empty library, and its tab is
// keyed by that POU index.
TEST(NewProject, TabOffsetFollowsTheLoadedLibrary) {
    for (int lib : {0, 3, 11}) {
        ProjectRig rig(lib);
        rig.Manager.NewProject();
        EXPECT_EQ(rig.Manager.LibraryPOUCount(), lib);
        EXPECT_EQ(rig.Manager.POUIndexOfFile(0), lib);
        EXPECT_EQ(rig.Manager.FilePOU(0), rig.Project().POUList[size_t(lib)].get());
        EXPECT_EQ(rig.View.Tabs, std::vector<int>{lib});
    }
}

// The loader throws after adding two POUs. NewProject shows the exception text, keeps those two as
// the library and still creates the generated file.
TEST(NewProject, LibraryFailureIsReportedAndTheProjectStillWorks) {
    FakePrompts prompts;
    TProjectServices s;
    s.LoadStdFBs = [](TProjectDesc& p) {
        FakeLibrary(2)(p); // two POUs made it before the error
        throw std::runtime_error("Unknown identifier");
    };
    ProjectManager pm(prompts, s);
    pm.NewProject();
    EXPECT_EQ(prompts.Messages(), Lines{"Unknown identifier"});
    EXPECT_EQ(pm.LibraryPOUCount(), 2);
    EXPECT_EQ(pm.FileCount(), 1);
    EXPECT_EQ(pm.FilePOU(0)->FileName, "noname01.il");
}

// NewProject empties the previous project's types, files and main program. The counters keep
// running, so both names end in 02.
TEST(NewProject, ReplacesEverythingOfTheOldProject) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.OpenFile(dir.Write("main.il", "PROGRAM main\nEND_PROGRAM\n"));
    rig.Project().TypeList.push_back(std::make_unique<TTypeDesc>());
    rig.Project().Identifiers.push_back("MAIN");
    rig.Manager.NewProject();
    EXPECT_EQ(rig.Project().FileName, "project02.plp");
    EXPECT_EQ(rig.Project().POUList.size(), 12u);
    EXPECT_TRUE(rig.Project().TypeList.empty());
    EXPECT_EQ(rig.Project().MainPOU, -1);
    EXPECT_EQ(rig.View.Captions(), Lines{"noname02.il"});
}

// ---------------------------------------------------------------------------------------------
// Files

TEST(Files, NewFileTakesTheProjectFolder) {
    // Once the project has a folder, a new file's generated name is placed in it but not written
    // to disk. Saving that unnamed file opens a dialog preset with the path, and cancelling makes
    // SaveFile return false.
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    // Choices are consumed in dialog order: the first names the project, the second the generated
    // file.
    rig.Prompts.Choices = {dir / "demo.plp", dir / "main.il"};
    ASSERT_TRUE(rig.Manager.SaveProject());
    rig.Manager.NewFile();
    EXPECT_EQ(rig.File(1).FileName, dir / "noname02.il");
    EXPECT_FALSE(fs::exists(dir / "noname02.il"));
    rig.Prompts.Choices = {std::nullopt};
    EXPECT_FALSE(rig.Manager.SaveFile(1));
    EXPECT_EQ(rig.Prompts.Transcript.back(),
              "dialog: Save IL file [" + (dir / "noname02.il") + "] -> cancel");
}

// OpenFile records CR LF line ends, splits the text into lines without their ends, and takes the
// POU name and type from the first line. The first PROGRAM sets MainPOU: 11 library POUs plus
// noname01 put lamp.il at index 12.
TEST(Files, OpenFileReadsTextNameAndKind) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    std::string path = dir.Write("lamp.il", "PROGRAM Lamp\r\n  LD %IX0.0\r\n  ST %QX0.0\r\nEND_PROGRAM\r\n");
    ASSERT_TRUE(rig.Manager.OpenFile(path));
    TPOUDesc& pou = rig.File(1);
    EXPECT_EQ(pou.FileName, path);
    EXPECT_TRUE(pou.FNameValid);
    EXPECT_FALSE(pou.Modified);
    EXPECT_TRUE(pou.CRLF);
    EXPECT_EQ(pou.POUText, (Lines{"PROGRAM Lamp", "  LD %IX0.0", "  ST %QX0.0", "END_PROGRAM"}));
    EXPECT_EQ(pou.POUName, "Lamp");
    EXPECT_EQ(pou.POUType, PTPROGRAM);
    EXPECT_EQ(rig.Project().MainPOU, 12);
    EXPECT_TRUE(rig.Project().Modified);
    EXPECT_EQ(rig.View.Current, 1);
    EXPECT_EQ(rig.View.Text, pou.POUText);
}

// The PROGRAM keyword is recognised in lower case. Each PROGRAM after the first warns once, and
// MainPOU stays on the first. OpenFile also accepts a file already in the project, giving four
// files here.
TEST(Files, SecondProgramIsAddedWithAWarning) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    std::string a = dir.Write("a.il", "PROGRAM A\nEND_PROGRAM\n");
    std::string b = dir.Write("b.il", "program B\nEND_PROGRAM\n");
    rig.Manager.OpenFile(a);
    rig.Manager.OpenFile(b);
    rig.Manager.OpenFile(a); // the same file may be added twice
    EXPECT_EQ(rig.Prompts.Messages(),
              Lines(2, "There is more than one PROGRAM-POU. The first one will be used as the Main POU."));
    EXPECT_EQ(rig.Project().MainPOU, 12);
    EXPECT_EQ(rig.Manager.FileCount(), 4);
}

// A file that does not exist is refused with no message, and the project stays unmodified.
TEST(Files, MissingFileAddsNothingAndSaysNothing) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    EXPECT_FALSE(rig.Manager.OpenFile(dir / "nothing.il"));
    EXPECT_EQ(rig.Manager.FileCount(), 1);
    EXPECT_FALSE(rig.Project().Modified);
    EXPECT_TRUE(rig.Prompts.Transcript.empty());
}

// A folder at the path fails the read, and the message carries the system's reason text.
TEST(Files, UnreadableFileIsReported) {
    ScratchDir dir;
    fs::create_directory(dir / "folder.il");
    ProjectRig rig;
    rig.Manager.NewProject();
    EXPECT_FALSE(rig.Manager.OpenFile(dir / "folder.il"));
    EXPECT_EQ(rig.Prompts.Messages(),
              Lines{"Cannot read file '" + (dir / "folder.il") + "': Is a directory"});
    EXPECT_EQ(rig.Manager.FileCount(), 1);
}

// The path is matched against the disk regardless of letter case, and the stored name takes the
// spelling found on disk.
TEST(Files, LetterCaseOfTheDiskEntryWins) {
    ScratchDir dir;
    dir.Write("Lib/Timer.il", "FUNCTION_BLOCK Timer\nEND_FUNCTION_BLOCK\n");
    ProjectRig rig;
    rig.Manager.NewProject();
    ASSERT_TRUE(rig.Manager.OpenFile(dir / "lib/TIMER.IL"));
    EXPECT_EQ(rig.File(1).FileName, dir / "Lib/Timer.il");
}

// The tabs are noname01, a and b. Removing a, the current tab, makes b current at the same
// position. The file stays on disk, nothing is asked because a is unmodified, and the project
// becomes Modified.
TEST(Files, RemoveCurrentShowsTheNextFile) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.OpenFile(dir.Write("a.il", "a\n"));
    rig.Manager.OpenFile(dir.Write("b.il", "b\n"));
    rig.View.ShowFile(1);
    rig.Project().Modified = false;
    rig.Manager.OnRemoveCloseFile();
    EXPECT_EQ(rig.View.Captions(), (Lines{"noname01.il", "b.il"}));
    EXPECT_EQ(rig.View.Current, 1);
    EXPECT_EQ(rig.View.Text, Lines{"b"});
    EXPECT_TRUE(rig.Project().Modified);
    EXPECT_TRUE(fs::exists(dir / "a.il"));
    EXPECT_TRUE(rig.Prompts.Transcript.empty()); // no save question
}

// OpenFile made a.il current. Removing that last tab leaves no tab current (-1) and the editor
// empty.
TEST(Files, RemoveLastTabLeavesNoTabCurrent) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.OpenFile(dir.Write("a.il", "a\n"));
    rig.Manager.RemoveFile(-1);
    EXPECT_EQ(rig.View.Captions(), Lines{"noname01.il"});
    EXPECT_EQ(rig.View.Current, -1);
    EXPECT_TRUE(rig.View.Text.empty());
    // Without a current tab the remove command does nothing.
    rig.Manager.OnRemoveCloseFile();
    EXPECT_EQ(rig.Manager.FileCount(), 1);
}

// Removing the only file creates a new generated one, which takes the counter's next number.
TEST(Files, RemoveOnlyFileBringsANewOne) {
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.RemoveFile(0);
    EXPECT_EQ(rig.View.Captions(), Lines{"noname02.il"});
    EXPECT_EQ(rig.View.Current, 0);
    EXPECT_TRUE(rig.Project().Modified);
}

// RemoveFile asks nothing: the edits to a are dropped with it. b's text and flag are untouched,
// and the editor shows b.
TEST(Files, RemovingAModifiedTabKeepsOtherTextsIntact) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.OpenFile(dir.Write("a.il", "a\n"));
    rig.Manager.OpenFile(dir.Write("b.il", "b\n"));
    rig.View.ShowFile(1);
    rig.View.Type({"edited a"});
    rig.Manager.RemoveFile(-1);
    EXPECT_EQ(rig.File(1).POUText, Lines{"b"});
    EXPECT_FALSE(rig.File(1).Modified);
    EXPECT_EQ(rig.View.Text, Lines{"b"});
}

// MainPOU is a POU index. Removing a file before the program shifts it down by one, and removing
// the program sets it to -1. The next PROGRAM opened then becomes main without the second-program
// warning.
TEST(Files, RemoveKeepsTheMainProgramIndexValid) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.OpenFile(dir.Write("fb.il", "FUNCTION_BLOCK F\nEND_FUNCTION_BLOCK\n"));
    rig.Manager.OpenFile(dir.Write("main.il", "PROGRAM M\nEND_PROGRAM\n"));
    ASSERT_EQ(rig.Project().MainPOU, 13);
    rig.Manager.RemoveFile(0); // a file before the program
    EXPECT_EQ(rig.Project().MainPOU, 12);
    rig.Manager.RemoveFile(1); // the program itself
    EXPECT_EQ(rig.Project().MainPOU, -1);
    // A new program is now the main one, without the second-program warning.
    rig.Manager.OpenFile(dir / "main.il");
    EXPECT_EQ(rig.Project().MainPOU, 12);
    EXPECT_TRUE(rig.Prompts.Transcript.empty());
}

// SaveFileAs writes the editor's text, here with LF ends because a new file has no others, and
// renames the tab. The project is marked Modified because a file name in it changed.
TEST(Files, SaveFileAsTakesTheEditorTextAndRenames) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.View.Type({"PROGRAM P", "END_PROGRAM"});
    ASSERT_TRUE(rig.Manager.SaveFileAs(-1, dir / "p.il"));
    EXPECT_EQ(ReadAll(dir / "p.il"), "PROGRAM P\nEND_PROGRAM\n");
    EXPECT_EQ(rig.File(0).FileName, dir / "p.il");
    EXPECT_TRUE(rig.File(0).FNameValid);
    EXPECT_FALSE(rig.File(0).Modified);
    EXPECT_FALSE(rig.View.Modified);
    EXPECT_TRUE(rig.Project().Modified); // the name changed
    EXPECT_EQ(rig.View.Captions(), Lines{"p.il"});
    EXPECT_EQ(rig.View.Current, 0);

    // Same name again: the file is written, the project flag is left alone.
    rig.Project().Modified = false;
    ASSERT_TRUE(rig.Manager.SaveFile(-1));
    EXPECT_FALSE(rig.Project().Modified);
}

// Each file is written with the line ends it was read with, and a line end follows the last line
// even where the original had none.
TEST(Files, SaveKeepsTheLineEndsOfTheFile) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.OpenFile(dir.Write("dos.il", "PROGRAM D\r\nEND_PROGRAM"));
    rig.Manager.OpenFile(dir.Write("unix.il", "PROGRAM U\nEND_PROGRAM\n"));
    rig.View.ShowFile(1);
    rig.View.Type({"PROGRAM D", "  LD TRUE", "END_PROGRAM"});
    ASSERT_TRUE(rig.Manager.SaveFile(1));
    ASSERT_TRUE(rig.Manager.SaveFile(2));
    EXPECT_EQ(ReadAll(dir / "dos.il"), "PROGRAM D\r\n  LD TRUE\r\nEND_PROGRAM\r\n");
    EXPECT_EQ(ReadAll(dir / "unix.il"), "PROGRAM U\nEND_PROGRAM\n");
}

// blocker is a plain file, so a path through it fails with Not a directory. The name, FNameValid
// and Modified keep their old values, and the typed text stays in the POU.
TEST(Files, FailedSaveKeepsFileAndFlags) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    dir.Write("blocker", "a file where a folder should be");
    std::string target = dir / "blocker/p.il";
    rig.View.Type({"PROGRAM P"});
    EXPECT_FALSE(rig.Manager.SaveFileAs(0, target));
    EXPECT_EQ(rig.Prompts.Messages(), Lines{"Cannot save file '" + target + "': Not a directory"});
    EXPECT_EQ(rig.File(0).FileName, "noname01.il");
    EXPECT_FALSE(rig.File(0).FNameValid);
    EXPECT_TRUE(rig.File(0).Modified); // the edit is kept, still unsaved
    EXPECT_EQ(rig.File(0).POUText, Lines{"PROGRAM P"});
}

// SaveFile returns true when there is nothing to save, whether -1 with no current tab or an index
// past the end. SaveFileAs with a bad index returns false, and the handler opens no dialog.
TEST(Files, SaveFileWithoutSuchTabDoesNothing) {
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.View.ShowFile(-1);
    EXPECT_TRUE(rig.Manager.SaveFile(-1));
    EXPECT_TRUE(rig.Manager.SaveFile(5));
    EXPECT_FALSE(rig.Manager.SaveFileAs(5, "x.il"));
    rig.Manager.OnSaveFileAs(); // no current tab: no dialog
    EXPECT_TRUE(rig.Prompts.Transcript.empty());
}

// ---------------------------------------------------------------------------------------------
// Save questions

struct CloseFileCase {
    const char* name;
    bool edited;
    // Scripted answers to the save question, consumed in order.
    std::vector<TSaveAnswer> answers;
    std::vector<std::optional<std::string>> choices; // relative to the scratch folder
    bool result;
    // Whether p.il exists in the scratch folder afterwards.
    bool written;
    // The file's Modified flag after CanCloseFile.
    bool modifiedAfter;
};

class CanCloseFileTest : public ::testing::TestWithParam<CloseFileCase> {};

// An edited file is asked about first, by its generated name.
TEST_P(CanCloseFileTest, Answers) {
    const auto& c = GetParam();
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    if (c.edited)
        rig.View.Type({"PROGRAM P"});
    // Choices are made absolute within this case's scratch folder; nullopt stays a cancelled
    // dialog.
    rig.Prompts.Answers.assign(c.answers.begin(), c.answers.end());
    for (const auto& ch : c.choices)
        rig.Prompts.Choices.push_back(ch ? std::optional<std::string>(dir / *ch) : std::nullopt);
    EXPECT_EQ(rig.Manager.CanCloseFile(0), c.result);
    EXPECT_EQ(fs::exists(dir / "p.il"), c.written);
    EXPECT_EQ(rig.File(0).Modified, c.modifiedAfter);
    // Every scripted answer and choice must be used up, so no expected question or dialog was
    // skipped.
    EXPECT_TRUE(rig.Prompts.Answers.empty() && rig.Prompts.Choices.empty());
    if (c.edited) {
        ASSERT_FALSE(rig.Prompts.Transcript.empty());
        EXPECT_EQ(rig.Prompts.Transcript.front().substr(0, 40), "ask: Save changes to file 'noname01.il'?");
    }
}

// Yes with a cancelled dialog refuses the close and keeps the edit. No closes without writing and
// leaves the file marked modified.
INSTANTIATE_TEST_SUITE_P(
    Table, CanCloseFileTest,
    ::testing::Values(CloseFileCase{"Unchanged", false, {}, {}, true, false, false},
                      CloseFileCase{"YesSaves", true, {TSaveAnswer::Yes}, {"p.il"}, true, true, false},
                      CloseFileCase{
                          "YesDialogCancelled", true, {TSaveAnswer::Yes}, {std::nullopt}, false, false, true},
                      CloseFileCase{"NoKeepsChanges", true, {TSaveAnswer::No}, {}, true, false, true},
                      CloseFileCase{"Cancel", true, {TSaveAnswer::Cancel}, {}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A Cancel for one file does not stop the questions: the second file and the project are still
// asked about, then CanCloseProject returns false. No answer discards text, so both POUs keep
// their typed lines.
TEST(CanCloseProject, CancelForOneFileStillAsksTheOthers) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.View.Type({"first"});
    rig.Manager.NewFile();
    rig.View.Type({"second"});
    rig.Prompts.Answers = {TSaveAnswer::Cancel, TSaveAnswer::No, TSaveAnswer::No};
    EXPECT_FALSE(rig.Manager.CanCloseProject());
    EXPECT_EQ(rig.Prompts.Transcript, (Lines{"ask: Save changes to file 'noname01.il'? -> Cancel",
                                             "ask: Save changes to file 'noname02.il'? -> No",
                                             "ask: Save changes to project 'project01.plp'? -> No"}));
    // Nothing was lost: both texts are in their POUs.
    EXPECT_EQ(rig.File(0).POUText, Lines{"first"});
    EXPECT_EQ(rig.File(1).POUText, Lines{"second"});
}

TEST(CanCloseProject, UnchangedProjectClosesSilently) {
    ProjectRig rig;
    rig.Manager.NewProject();
    EXPECT_TRUE(rig.Manager.CanCloseProject());
    EXPECT_TRUE(rig.Prompts.Transcript.empty());
}

// Only the project is asked about, because neither file was typed into. One Yes saves it: the
// project dialog first, then one dialog per unnamed file, and the .plp lists both chosen names.
TEST(CanCloseProject, YesSavesFilesThenProject) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.NewFile();
    rig.Prompts.Answers = {TSaveAnswer::Yes};
    rig.Prompts.Choices = {dir / "demo.plp", dir / "a.il", dir / "b.il"};
    EXPECT_TRUE(rig.Manager.CanCloseProject());
    EXPECT_EQ(rig.Prompts.Transcript, (Lines{"ask: Save changes to project 'project01.plp'? -> Yes",
                                             "dialog: Save project [project01.plp] -> " + (dir / "demo.plp"),
                                             "dialog: Save IL file [noname01.il] -> " + (dir / "a.il"),
                                             "dialog: Save IL file [noname02.il] -> " + (dir / "b.il")}));
    EXPECT_EQ(ReadAll(dir / "demo.plp"),
              "[COMMON]\nID=MERLO19\nPOUCOUNT=2\n\n[POUFILENAMES]\nPOU0=a.il\nPOU1=b.il\n");
    EXPECT_FALSE(rig.Project().Modified);
    EXPECT_EQ(rig.Title, "Korvo - " + (dir / "demo.plp"));
}

// One row: the dialog choices in order (nullopt cancels), the expected result, and what must exist
// on disk.
struct SaveProjectCase {
    const char* name;
    std::vector<std::optional<std::string>> choices;
    bool result;
    bool projectWritten;
    bool fileWritten;
};

class SaveProjectTest : public ::testing::TestWithParam<SaveProjectCase> {};

// One dialog runs per choice. Cancelling the file dialog after the project dialog writes nothing
// and also drops the chosen project name.
TEST_P(SaveProjectTest, DialogsInOrder) {
    const auto& c = GetParam();
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    for (const auto& ch : c.choices)
        rig.Prompts.Choices.push_back(ch ? std::optional<std::string>(dir / *ch) : std::nullopt);
    EXPECT_EQ(rig.Manager.SaveProject(), c.result);
    EXPECT_EQ(fs::exists(dir / "demo.plp"), c.projectWritten);
    EXPECT_EQ(fs::exists(dir / "main.il"), c.fileWritten);
    EXPECT_EQ(rig.Project().FNameValid, c.projectWritten);
    EXPECT_EQ(rig.Project().FileName, c.projectWritten ? dir / "demo.plp" : "project01.plp");
    // One transcript line per scripted choice, with no extra dialog or question.
    EXPECT_EQ(rig.Prompts.Transcript.size(), c.choices.size());
    // Each case starts with the project dialog, preset with the generated name.
    EXPECT_EQ(rig.Prompts.Transcript[0].substr(0, 36), "dialog: Save project [project01.plp]");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveProjectTest,
    ::testing::Values(SaveProjectCase{"ProjectDialogCancelled", {std::nullopt}, false, false, false},
                      SaveProjectCase{"FileDialogCancelled", {"demo.plp", std::nullopt}, false, false, false},
                      SaveProjectCase{"Both", {"demo.plp", "main.il"}, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An opened, named project saves without prompts and writes every file, even an unmodified one
// deleted from disk after opening.
TEST(SaveProject, NamedProjectAsksNothingAndWritesEveryFile) {
    ScratchDir dir;
    std::string plp =
        dir.Write("demo.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n\n[POUFILENAMES]\nPOU0=main.il\n");
    dir.Write("main.il", "PROGRAM M\nEND_PROGRAM\n");
    ProjectRig rig;
    ASSERT_TRUE(rig.Manager.OpenProject(plp));
    fs::remove(dir / "main.il");
    EXPECT_TRUE(rig.Manager.SaveProject()); // unmodified files are written too
    EXPECT_EQ(ReadAll(dir / "main.il"), "PROGRAM M\nEND_PROGRAM\n");
    EXPECT_TRUE(rig.Prompts.Transcript.empty());
}

// The first save needs two dialogs. Save As is then preset with the current name, and cancelling
// keeps the name and FNameValid. Confirming a new name writes a second .plp without asking for
// file names, since the file was named by the first save.
TEST(SaveProject, SaveAsCancelledKeepsTheName) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Prompts.Choices = {dir / "demo.plp", dir / "main.il"};
    rig.Manager.OnSaveProjectAs();
    ASSERT_TRUE(rig.Project().FNameValid);
    rig.Prompts.Choices = {std::nullopt};
    rig.Manager.OnSaveProjectAs();
    EXPECT_TRUE(rig.Project().FNameValid);
    EXPECT_EQ(rig.Project().FileName, dir / "demo.plp");
    EXPECT_EQ(rig.Prompts.Transcript.back(), "dialog: Save project [" + (dir / "demo.plp") + "] -> cancel");
    // Confirmed: a second project file, the IL files written again.
    rig.Prompts.Choices = {dir / "copy.plp"};
    rig.Manager.OnSaveProjectAs();
    EXPECT_EQ(rig.Project().FileName, dir / "copy.plp");
    EXPECT_TRUE(fs::exists(dir / "copy.plp"));
}

// The chosen project path runs through a plain file, so the write fails and the message names that
// path. The project keeps its generated name and stays Modified.
TEST(SaveProject, FailedWriteReportsAndKeepsState) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    dir.Write("blocker", "");
    rig.Prompts.Choices = {dir / "blocker/demo.plp", dir / "main.il"};
    EXPECT_FALSE(rig.Manager.SaveProject());
    EXPECT_EQ(rig.Prompts.Messages(),
              Lines{"Cannot save project file '" + (dir / "blocker/demo.plp") + "': Not a directory"});
    EXPECT_EQ(rig.Project().FileName, "project01.plp");
    EXPECT_FALSE(rig.Project().FNameValid);
    EXPECT_TRUE(rig.Project().Modified); // the file got a name
}

// ---------------------------------------------------------------------------------------------
// Opening projects

TEST(OpenProject, MissingOrInvalidLeavesTheProjectAlone) {
    // Each failed open shows exactly one message and leaves the previous project, its two tabs and
    // its Modified flag as they were. A lower-case ID, a missing COMMON section and a folder all
    // count as invalid.
    ScratchDir dir;
    std::string lower = dir.Write("lower.plp", "[COMMON]\nID=merlo19\nPOUCOUNT=0\n");
    std::string none = dir.Write("none.plp", "[OTHER]\nID=MERLO19\n");
    std::string folder = dir / "folder.plp";
    fs::create_directory(folder);
    struct Case {
        std::string file;
        std::string message;
    } cases[] = {{dir / "missing.plp", "File '" + (dir / "missing.plp") + "' not found!"},
                 {lower, "The file '" + lower + "' is not a valid PLC Project File."},
                 {none, "The file '" + none + "' is not a valid PLC Project File."},
                 {folder, "The file '" + folder + "' is not a valid PLC Project File."}};
    for (const auto& c : cases) {
        ProjectRig rig;
        rig.Manager.NewProject();
        rig.Manager.NewFile();
        EXPECT_FALSE(rig.Manager.OpenProject(c.file));
        EXPECT_EQ(rig.Prompts.Messages(), Lines{c.message});
        EXPECT_EQ(rig.Project().FileName, "project01.plp");
        EXPECT_EQ(rig.View.Captions(), (Lines{"noname01.il", "noname02.il"}));
        EXPECT_TRUE(rig.Project().Modified);
    }
}

TEST(OpenProject, OpensListedFilesInOrder) {
    ScratchDir dir;
    dir.Write("src/main.il", "PROGRAM Main\nEND_PROGRAM\n");
    dir.Write("lib/blink.il", "FUNCTION_BLOCK Blink\nEND_FUNCTION_BLOCK\n");
    std::string plp = dir.Write(
        "proj/demo.plp",
        "[COMMON]\nID=MERLO10\nPOUCOUNT=2\n\n[POUFILENAMES]\nPOU0=../src/main.il\nPOU1=..\\lib\\blink.il\n");
    ProjectRig rig;
    rig.Manager.NewProject();
    ASSERT_TRUE(rig.Manager.OpenProject(plp));
    const TProjectDesc& p = rig.Project();
    EXPECT_EQ(p.FileName, plp);
    EXPECT_TRUE(p.FNameValid);
    EXPECT_FALSE(p.Modified);
    EXPECT_EQ(p.MainPOU, 11);
    EXPECT_EQ(rig.Manager.FilePOU(0)->FileName, dir / "src/main.il");
    EXPECT_EQ(rig.Manager.FilePOU(1)->FileName, dir / "lib/blink.il");
    EXPECT_EQ(rig.View.Captions(), (Lines{"main.il", "blink.il"}));
    EXPECT_EQ(rig.View.Current, 0);
    EXPECT_EQ(rig.Title, "Korvo - " + plp);
    EXPECT_EQ(rig.Resets, 2);
    EXPECT_TRUE(rig.Prompts.Transcript.empty());
}

// Missing listed files are skipped without a message and returned by SkippedFiles. The project
// opens with no files, no tab and Modified set, and only the missing main program is reported.
TEST(OpenProject, EveryListedFileMissing) {
    ScratchDir dir;
    std::string plp =
        dir.Write("demo.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=2\n[POUFILENAMES]\nPOU0=a.il\nPOU1=b.il\n");
    ProjectRig rig;
    ASSERT_TRUE(rig.Manager.OpenProject(plp));
    EXPECT_EQ(rig.Manager.FileCount(), 0);
    EXPECT_EQ(rig.Manager.SkippedFiles(), (Lines{dir / "a.il", dir / "b.il"}));
    EXPECT_EQ(rig.View.TabCount(), 0);
    EXPECT_TRUE(rig.Project().Modified);
    // No message about the files; only the missing program is reported.
    EXPECT_EQ(rig.Prompts.Transcript, Lines{kNoMain});
}

// Section and key names match in any case. A file name whose case differs from the disk resolves
// to the disk's spelling and marks the project Modified.
TEST(OpenProject, LetterCaseMismatchMarksModified) {
    ScratchDir dir;
    dir.Write("main.il", "PROGRAM Main\nEND_PROGRAM\n");
    std::string plp =
        dir.Write("demo.plp", "[common]\nid=MERLO19\npoucount=1\n[poufilenames]\npou0=Main.IL\n");
    ProjectRig rig;
    ASSERT_TRUE(rig.Manager.OpenProject(plp));
    EXPECT_EQ(rig.Manager.FilePOU(0)->FileName, dir / "main.il");
    EXPECT_TRUE(rig.Project().Modified);
}

// With POUCOUNT=3, the keys POU0 to POU2 are read. POU1 is absent and POU2 is empty, so both are
// skipped, and POU3 lies beyond the count. Skipping entries does not set Modified.
TEST(OpenProject, EmptyEntriesAndStaleKeys) {
    ScratchDir dir;
    dir.Write("a.il", "PROGRAM A\nEND_PROGRAM\n");
    dir.Write("b.il", "FUNCTION_BLOCK B\nEND_FUNCTION_BLOCK\n");
    std::string plp = dir.Write(
        "demo.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=3\n[POUFILENAMES]\nPOU0=a.il\nPOU2=\nPOU3=b.il\n");
    ProjectRig rig;
    ASSERT_TRUE(rig.Manager.OpenProject(plp));
    EXPECT_EQ(rig.View.Captions(), Lines{"a.il"});
    EXPECT_FALSE(rig.Project().Modified); // skipped entries are not a mismatch
}

// ---------------------------------------------------------------------------------------------
// Command line

TEST(RestoreDesktop, IlFileBecomesTheOnlyFile) {
    // An .il argument, in any letter case, gives a new project holding just that file instead of a
    // generated one. The project is Modified, so closing asks about the project only.
    ScratchDir dir;
    std::string il = dir.Write("Demo.IL", "PROGRAM Demo\nEND_PROGRAM\n");
    ProjectRig rig;
    rig.Manager.RestoreDesktop({il});
    EXPECT_EQ(rig.View.Captions(), Lines{"Demo.IL"});
    EXPECT_EQ(rig.Project().FileName, "project01.plp");
    EXPECT_TRUE(rig.Project().Modified);
    rig.Prompts.Answers = {TSaveAnswer::No};
    EXPECT_TRUE(rig.Manager.CanCloseProject());
    EXPECT_EQ(rig.Prompts.Transcript, Lines{"ask: Save changes to project 'project01.plp'? -> No"});
}

// Anything other than one argument naming an existing .plp or .il leaves the default new project.
// Two arguments, /log and /ERRORLOG are ignored without a message. A missing .il is also silent,
// leaving a generated file numbered 02. Other extensions and a missing .plp are reported.
TEST(RestoreDesktop, Arguments) {
    ScratchDir dir;
    dir.Write("main.il", "PROGRAM Main\nEND_PROGRAM\n");
    std::string plp =
        dir.Write("Demo.PLP", "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n[POUFILENAMES]\nPOU0=main.il\n");
    std::string missingPlp = dir / "gone.plp";
    struct Case {
        std::vector<std::string> args;
        std::string fileName;
        Lines captions;
        Lines transcript;
    } cases[] = {
        {{}, "project01.plp", {"noname01.il"}, {}},
        {{plp}, plp, {"main.il"}, {}},
        {{plp, "extra"}, "project01.plp", {"noname01.il"}, {}},
        {{dir / "missing.il"}, "project01.plp", {"noname02.il"}, {}},
        {{"notes.txt"},
         "project01.plp",
         {"noname01.il"},
         {"message: Error: File specified on commandline isn't plp or il: notes.txt"}},
        {{"/log"}, "project01.plp", {"noname01.il"}, {}},
        {{"/ERRORLOG"}, "project01.plp", {"noname01.il"}, {}},
        {{missingPlp}, "project01.plp", {"noname01.il"}, {"message: File '" + missingPlp + "' not found!"}},
    };
    for (const auto& c : cases) {
        ProjectRig rig;
        rig.Manager.RestoreDesktop(c.args);
        EXPECT_EQ(rig.Project().FileName, c.fileName) << c.args.size();
        EXPECT_EQ(rig.View.Captions(), c.captions) << c.fileName;
        EXPECT_EQ(rig.Prompts.Transcript, c.transcript);
    }
}

// A relative argument is resolved against the current folder and normalised, even through a folder
// that does not exist. The old working folder is restored before the checks run.
TEST(RestoreDesktop, RelativeArgumentIsExpanded) {
    ScratchDir dir;
    dir.Write("main.il", "PROGRAM Main\nEND_PROGRAM\n");
    auto old = fs::current_path();
    fs::current_path(dir.str());
    ProjectRig rig;
    rig.Manager.RestoreDesktop({"./sub/../main.il"});
    fs::current_path(old);
    EXPECT_EQ(rig.Manager.FilePOU(0)->FileName, dir / "main.il");
}

// ---------------------------------------------------------------------------------------------
// Command handlers

TEST(Handlers, OpenProjectAsksBeforeReplacing) {
    // OnOpenProject shows its dialog, with an empty preset, and asks about the current project
    // only after a file was picked. Cancel keeps the project; No replaces it.
    ScratchDir dir;
    dir.Write("main.il", "PROGRAM Main\nEND_PROGRAM\n");
    std::string plp =
        dir.Write("demo.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n[POUFILENAMES]\nPOU0=main.il\n");
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.NewFile();

    rig.Prompts.Choices = {std::nullopt};
    rig.Manager.OnOpenProject(); // dialog cancelled: no question
    rig.Prompts.Choices = {plp};
    rig.Prompts.Answers = {TSaveAnswer::Cancel};
    rig.Manager.OnOpenProject(); // refused
    EXPECT_EQ(rig.Project().FileName, "project01.plp");
    rig.Prompts.Choices = {plp};
    rig.Prompts.Answers = {TSaveAnswer::No};
    rig.Manager.OnOpenProject();
    EXPECT_EQ(rig.Project().FileName, plp);
    EXPECT_EQ(
        rig.Prompts.Transcript,
        (Lines{"dialog: Open project [] -> cancel", "dialog: Open project [] -> " + plp,
               "ask: Save changes to project 'project01.plp'? -> Cancel", "dialog: Open project [] -> " + plp,
               "ask: Save changes to project 'project01.plp'? -> No"}));
}

// OnNewProject asks because the file was typed into: Cancel keeps project01, No starts project02.
// OnAddOpenFile adds nothing when its dialog is cancelled.
TEST(Handlers, NewProjectAndAddFile) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.View.Type({"x"});
    rig.Prompts.Answers = {TSaveAnswer::Cancel};
    rig.Manager.OnNewProject();
    EXPECT_EQ(rig.Project().FileName, "project01.plp");
    rig.Prompts.Answers = {TSaveAnswer::No};
    rig.Manager.OnNewProject();
    EXPECT_EQ(rig.Project().FileName, "project02.plp");

    std::string il = dir.Write("a.il", "a\n");
    rig.Prompts.Choices = {std::nullopt, il};
    rig.Manager.OnAddOpenFile();
    EXPECT_EQ(rig.Manager.FileCount(), 1);
    rig.Manager.OnAddOpenFile();
    EXPECT_EQ(rig.View.Captions(), (Lines{"noname02.il", "a.il"}));
}

// The Save As dialog is preset with the tab's current name, and a cancelled dialog writes nothing.
TEST(Handlers, SaveFileAsPresetsTheCurrentName) {
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Prompts.Choices = {std::nullopt, dir / "x.il"};
    rig.Manager.OnSaveFileAs();
    EXPECT_FALSE(fs::exists(dir / "x.il"));
    rig.Manager.OnSaveFileAs();
    EXPECT_TRUE(fs::exists(dir / "x.il"));
    EXPECT_EQ(rig.Prompts.Transcript, (Lines{"dialog: Save IL file [noname01.il] -> cancel",
                                             "dialog: Save IL file [noname01.il] -> " + (dir / "x.il")}));
}

// Without an editor view, the title is the bare program name before a project opens.
// RemoveFile(-1) finds no current tab and does nothing, and Save As of a project whose files are
// all named needs no prompt.
TEST(Handlers, WorkWithoutAnEditorView) {
    ScratchDir dir;
    dir.Write("main.il", "PROGRAM Main\nEND_PROGRAM\n");
    std::string plp =
        dir.Write("demo.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n[POUFILENAMES]\nPOU0=main.il\n");
    FakePrompts prompts;
    TProjectServices s;
    s.LoadStdFBs = FakeLibrary(11);
    s.GetPOUType = FakePOUType;
    ProjectManager pm(prompts, s);
    EXPECT_EQ(pm.ProjectTitle(), "Korvo");
    ASSERT_TRUE(pm.OpenProject(plp));
    EXPECT_EQ(pm.Project().MainPOU, 11);
    pm.RemoveFile(-1); // no current tab
    EXPECT_EQ(pm.FileCount(), 1);
    EXPECT_TRUE(pm.SaveProjectAs(dir / "copy.plp"));
    EXPECT_TRUE(prompts.Transcript.empty());
}

// ---------------------------------------------------------------------------------------------
// No lost work: the same file twice, removing unsaved text, restoring after a crash.

TEST(LostWork, AddingAnOpenFileAgainSwitchesToItsTab) {
    // The tabs are noname01, a and noname02 (current). OnAddOpenFile compares normalised paths, so
    // each spelling of a.il switches to its tab instead of adding it again, unlike OpenFile.
    ScratchDir dir;
    ProjectRig rig;
    rig.Manager.NewProject();
    const std::string a = dir.Write("a.il", "FUNCTION_BLOCK A\nEND_FUNCTION_BLOCK\n");
    rig.Manager.OpenFile(a);
    rig.Manager.NewFile();
    ASSERT_EQ(rig.View.Current, 2);
    // The same file under another spelling of its path.
    for (const std::string& again : {a, dir.str() + "/./a.il", dir.str() + "/sub/../a.il"}) {
        rig.View.ShowFile(2);
        rig.Prompts.Choices.push_back(again);
        rig.Manager.OnAddOpenFile();
        EXPECT_EQ(rig.Manager.FileCount(), 3) << again;
        EXPECT_EQ(rig.View.Current, 1) << again;
    }
}

// The remove command asks about unsaved text, naming the file. Yes saves then removes, No removes
// without writing, and Cancel keeps the file with its text still unsaved.
TEST(LostWork, RemovingAFileWithUnsavedTextAsksFirst) {
    struct Case {
        TSaveAnswer answer;
        bool removed;
        bool written;
    } cases[] = {
        {TSaveAnswer::Yes, true, true}, {TSaveAnswer::No, true, false}, {TSaveAnswer::Cancel, false, false}};
    for (const Case& c : cases) {
        ScratchDir dir;
        ProjectRig rig;
        rig.Manager.NewProject();
        const std::string a = dir.Write("a.il", "FUNCTION_BLOCK A\nEND_FUNCTION_BLOCK\n");
        rig.Manager.OpenFile(a);
        rig.View.Type({"FUNCTION_BLOCK A", "  LD 1", "END_FUNCTION_BLOCK"});
        rig.Prompts.Answers.push_back(c.answer);
        rig.Manager.OnRemoveCloseFile();
        ASSERT_EQ(rig.Prompts.Transcript.size(), 1u);
        EXPECT_NE(rig.Prompts.Transcript[0].find("Save changes to file '" + a + "' before removing"),
                  std::string::npos);
        EXPECT_EQ(rig.Manager.FileCount(), c.removed ? 1 : 2) << int(c.answer);
        EXPECT_EQ(ReadAll(a).find("LD 1") != std::string::npos, c.written) << int(c.answer);
        if (!c.removed) { // the text is still there, still unsaved
            EXPECT_EQ(rig.File(1).POUText[1], "  LD 1");
        }
    }
    // Without unsaved text nothing is asked.
    ProjectRig rig;
    rig.Manager.NewProject();
    rig.Manager.NewFile();
    // The new generated file is current and unchanged, so it is removed without a question,
    // leaving one file.
    rig.Manager.OnRemoveCloseFile();
    EXPECT_TRUE(rig.Prompts.Transcript.empty());
    EXPECT_EQ(rig.Manager.FileCount(), 1);
}

// The snapshot holds the project name, the tab order and the texts, including edits that exist
// only in the editor and the new unnamed file. Two of the three files count as modified.
TEST(LostWork, SnapshotRestoresUnsavedTextsOfASavedProject) {
    ScratchDir dir;
    const std::string main = dir.Write("main.il", "PROGRAM main\nEND_PROGRAM\n");
    const std::string lib = dir.Write("lib.il", "FUNCTION_BLOCK lib\nEND_FUNCTION_BLOCK\n");
    const std::string plp =
        dir.Write("p.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=2\n\n[POUFILENAMES]\nPOU0=main.il\nPOU1=lib.il\n");
    TRecoverySnapshot snap;
    {
        ProjectRig rig;
        rig.Manager.OpenProject(plp);
        rig.View.ShowFile(1);
        rig.View.Type({"FUNCTION_BLOCK lib", "  LD 7", "END_FUNCTION_BLOCK"}); // only in the editor
        rig.Manager.NewFile();                                                 // new, unnamed, empty
        rig.View.Type({"FUNCTION_BLOCK extra", "END_FUNCTION_BLOCK"});
        snap = rig.Manager.TakeSnapshot();
        EXPECT_TRUE(rig.View.Modified); // taking the snapshot leaves the editor alone
    }
    EXPECT_EQ(snap.ModifiedCount(), 2);
    // The disk file changed meanwhile: unchanged files come from disk, restored ones from the snapshot.
    dir.Write("main.il", "PROGRAM main\n  LD 1\nEND_PROGRAM\n");
    ProjectRig rig;
    // Restoring starts from a default desktop. The snapshot brings back the project name, the
    // files and the current tab, and marks the project Modified.
    rig.Manager.RestoreDesktop({});
    rig.Manager.RestoreSnapshot(snap);
    ASSERT_EQ(rig.Manager.FileCount(), 3);
    EXPECT_EQ(rig.Project().FileName, plp);
    EXPECT_TRUE(rig.Project().FNameValid);
    EXPECT_TRUE(rig.Project().Modified);
    // main.il was unmodified, so it is read again from disk and shows the line written after the
    // snapshot. It stays the main program at POU index 11.
    EXPECT_FALSE(rig.File(0).Modified);
    EXPECT_EQ(rig.File(0).POUText[1], "  LD 1");
    EXPECT_EQ(rig.Project().MainPOU, 11);
    EXPECT_TRUE(rig.File(1).Modified);
    EXPECT_EQ(rig.File(1).POUText[1], "  LD 7");
    EXPECT_EQ(rig.File(2).POUName, "extra");
    EXPECT_FALSE(rig.File(2).FNameValid);
    EXPECT_EQ(rig.View.Current, 2);
    EXPECT_EQ(rig.Title, "Korvo - " + plp);
    // Nothing is written until the user saves; then the restored text reaches the disk.
    EXPECT_EQ(ReadAll(lib), "FUNCTION_BLOCK lib\nEND_FUNCTION_BLOCK\n");
    EXPECT_TRUE(rig.Manager.SaveFile(1));
    EXPECT_EQ(ReadAll(lib), "FUNCTION_BLOCK lib\n  LD 7\nEND_FUNCTION_BLOCK\n");
    // A generated name restored is not generated again.
    rig.Manager.NewFile();
    EXPECT_NE(rig.File(3).FileName, rig.File(2).FileName);
}

// One orphaned recovery file per case, and the question names the unsaved file. Yes restores it
// and deletes the orphan, No deletes it without restoring, and Cancel leaves it in place.
TEST(LostWork, OfferRecoveryAsksPerOrphanAndActsOnTheAnswer) {
    ScratchDir dir;
    TRecoverySnapshot s;
    s.ProjectFile = "project01.plp";
    s.CurrentTab = 0;
    s.Files.push_back({"noname01.il", false, true, false, {"PROGRAM kept", "END_PROGRAM"}});
    const std::string text = FormatRecoverySnapshot(s);
    struct Case {
        TSaveAnswer answer;
        bool restored;
        bool fileLeft;
    } cases[] = {
        {TSaveAnswer::Yes, true, false}, {TSaveAnswer::No, false, false}, {TSaveAnswer::Cancel, false, true}};
    for (const Case& c : cases) {
        // Written anew each round, because Yes and No delete it.
        const std::string orphan = dir.Write("rec/session-1.recover", text);
        TRecoveryStore store(dir / "rec");
        ProjectRig rig;
        rig.Manager.RestoreDesktop({});
        rig.Prompts.Answers.push_back(c.answer);
        EXPECT_EQ(rig.Manager.OfferRecovery(store), c.restored);
        ASSERT_EQ(rig.Prompts.Transcript.size(), 1u);
        EXPECT_NE(rig.Prompts.Transcript[0].find("noname01.il"), std::string::npos);
        EXPECT_EQ(rig.File(0).POUName == "kept", c.restored);
        EXPECT_EQ(std::filesystem::exists(orphan), c.fileLeft);
    }
    // A damaged file is reported and removed; nothing is asked.
    const std::string bad = dir.Write("rec/session-2.recover", "KORVO-RECOVERY 1\nfile 1 1 0 9 a.il\n");
    // The earlier orphan is removed, so the store finds only the damaged file.
    TRecoveryStore::Remove(dir / "rec/session-1.recover");
    TRecoveryStore store(dir / "rec");
    ProjectRig rig;
    rig.Manager.RestoreDesktop({});
    // OfferRecovery returns false when nothing was restored, and the one message says the file
    // cannot be read.
    EXPECT_FALSE(rig.Manager.OfferRecovery(store));
    ASSERT_EQ(rig.Prompts.Messages().size(), 1u);
    EXPECT_NE(rig.Prompts.Messages()[0].find("cannot be read"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(bad));
}
