// Recovery files: the text survives a round trip whatever the lines hold, a damaged file is
// refused with a reason, and only sessions whose program is gone count as orphans.
#include "project/recovery.h"
#include "project_fakes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace korvo;
using namespace korvo::testkit;
using Lines = std::vector<std::string>;

namespace {

// Shared snapshot for several tests; paths and a file name with spaces check that a whole name
// survives the round trip, not just its first word.
TRecoverySnapshot Sample() {
    TRecoverySnapshot s;
    s.ProjectFile = "/home/u/my project/plant.plp";
    s.ProjectNameValid = true;
    s.ProjectModified = true;
    s.CurrentTab = 1;
    s.Files.push_back({"/home/u/my project/main.il", true, false, false, {}});
    // Lines that look like the format's own entries, blanks, a CR, a missing last line end.
    s.Files.push_back({"/home/u/my project/lib file.il",
                       true,
                       true,
                       true,
                       {"end", "", "file 1 1 0 3 x", "  LD x\r", "project"}});
    // An unnamed file whose text is one empty line, so a single blank line must come back as one
    // line, not as none.
    s.Files.push_back({"noname02.il", false, true, false, {""}});
    return s;
}

} // namespace

TEST(RecoveryFormat, RoundTripKeepsEveryLine) {
    const TRecoverySnapshot s = Sample();
    TRecoverySnapshot back;
    std::string error;
    // Parsing the formatter's own output must succeed; on failure the parser's reason is printed.
    ASSERT_TRUE(ParseRecoverySnapshot(FormatRecoverySnapshot(s), back, error)) << error;
    EXPECT_EQ(back.ProjectFile, s.ProjectFile);
    EXPECT_TRUE(back.ProjectNameValid);
    EXPECT_TRUE(back.ProjectModified);
    EXPECT_EQ(back.CurrentTab, 1);
    ASSERT_EQ(back.Files.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Files[i].FileName, s.Files[i].FileName);
        EXPECT_EQ(back.Files[i].NameValid, s.Files[i].NameValid);
        EXPECT_EQ(back.Files[i].Modified, s.Files[i].Modified);
        EXPECT_EQ(back.Files[i].CRLF, s.Files[i].CRLF);
        EXPECT_EQ(back.Files[i].Lines, s.Files[i].Lines);
    }
    // Files with Modified set are counted: main.il is false, lib file.il and noname02.il are true,
    // giving 2.
    EXPECT_EQ(back.ModifiedCount(), 2);
}

// The no-end case cuts before the last end line, since end also appears as a text line; the binary
// case passes its length, 20, so the NUL byte is kept instead of ending the literal.
TEST(RecoveryFormat, DamagedFilesAreRefusedWithAReason) {
    const std::string good = FormatRecoverySnapshot(Sample());
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"other header", "KORVO-RECOVERY 2\nend\n"},
        {"cut in a text", good.substr(0, good.find("  LD x"))},
        {"no end", good.substr(0, good.rfind("end\n"))},
        {"line count too large", "KORVO-RECOVERY 1\nfile 1 1 0 99 a.il\nx\nend\n"},
        {"negative count", "KORVO-RECOVERY 1\nfile 1 1 0 -1 a.il\nend\n"},
        {"bad flag", "KORVO-RECOVERY 1\nproject 2 0 a.plp\nend\n"},
        {"file without name", "KORVO-RECOVERY 1\nfile 1 1 0 0\nend\n"},
        {"unknown entry", "KORVO-RECOVERY 1\nwindow 3\nend\n"},
        {"binary junk", std::string("KORVO-RECOVERY 1\n\0\xff\n", 20)},
    };
    // Each case must both fail and leave a non-empty error, so every refusal carries a reason;
    // c.what names the case that broke.
    for (const Case& c : cases) {
        TRecoverySnapshot s;
        std::string error;
        EXPECT_FALSE(ParseRecoverySnapshot(c.text, s, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(RecoveryStore, SavesOnlyUnsavedTextAndDiscards) {
    ScratchDir dir;
    // The nested folder does not exist yet; after the second Save it exists and its permissions
    // can be read.
    TRecoveryStore store(dir / "state/recovery");
    std::string error;
    TRecoverySnapshot clean = Sample();
    // With every file marked saved, the snapshot holds no unsaved text.
    for (TRecoveryFile& f : clean.Files)
        f.Modified = false;
    ASSERT_TRUE(store.Save(clean, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(store.SessionFile())); // nothing to keep, no file

    ASSERT_TRUE(store.Save(Sample(), error)) << error;
    ASSERT_TRUE(std::filesystem::exists(store.SessionFile()));
    // Group and others bits must all be clear, leaving the recovery folder to its owner.
    const auto perms = std::filesystem::status(store.Folder()).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    TRecoverySnapshot back;
    // Load is static and reads any session path, not only this store's own.
    ASSERT_TRUE(TRecoveryStore::Load(store.SessionFile(), back, error)) << error;
    EXPECT_EQ(back.Files[1].Lines, Sample().Files[1].Lines);
    EXPECT_TRUE(store.Orphans().empty()); // its own session is never an orphan

    // A later save with nothing unsaved deletes the session file written before it.
    ASSERT_TRUE(store.Save(clean, error));
    EXPECT_FALSE(std::filesystem::exists(store.SessionFile()));
}

// Session 100 has a lock nobody holds, 101 has no lock file and 102's lock is held below;
// notes.txt lacks the session file pattern and must not be listed.
TEST(RecoveryStore, OrphansAreSessionsNobodyHolds) {
    ScratchDir dir;
    const std::string folder = dir / "recovery";
    const std::string text = FormatRecoverySnapshot(Sample());
    // A program that died: its file and a lock that nobody holds; one without any lock file.
    dir.Write("recovery/session-100.recover", text);
    dir.Write("recovery/session-100.lock", "");
    dir.Write("recovery/session-101.recover", text);
    // A program still running: it holds its lock.
    dir.Write("recovery/session-102.recover", text);
    const std::string liveLock = dir.Write("recovery/session-102.lock", "");
    const int fd = ::open(liveLock.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Holds 102's lock as a running program would; LOCK_NB makes the test fail at once instead of
    // waiting if the lock is taken.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    dir.Write("recovery/notes.txt", "not ours");

    TRecoveryStore store(folder);
    std::vector<std::string> names;
    for (const std::string& p : store.Orphans())
        names.push_back(std::filesystem::path(p).filename().string());
    // Orphans gives no order, so names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"session-100.recover", "session-101.recover"}));

    // Removing a session file also deletes the lock file beside it.
    TRecoveryStore::Remove(dir / "recovery/session-100.recover");
    EXPECT_FALSE(std::filesystem::exists(dir / "recovery/session-100.lock"));
    ::close(fd);
    EXPECT_EQ(store.Orphans().size(), 2u); // 101, and 102 now that its program let go
}

// A folder that was never created yields an empty list rather than a failure.
TEST(RecoveryStore, MissingFolderHasNoOrphans) {
    ScratchDir dir;
    TRecoveryStore store(dir / "never/made");
    EXPECT_TRUE(store.Orphans().empty());
}
