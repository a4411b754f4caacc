// The watch window's own list and writing a value once: what the program overwrites lasts until
// its next store, inputs hold until the outside changes them, a force wins; the list's names
// in the project file.
#include "monitor/user_watch.h"
#include "project/project_file.h"
#include "project/safe_file.h"

#include "project_fakes.h"
#include "views_util.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvo;

namespace {

// START is read from an input and copied into LAMP each cycle, COUNT grows by one each cycle, KEEP
// is never stored to, and T1 is only declared, so each variable shows a different way a written
// value can be overwritten.
const char* const PROGRAM = "PROGRAM MAIN\nVAR\n  START AT %IX0.0 : BOOL\n  LAMP AT %QX0.1 : BOOL\n"
                            "  COUNT : INT\n  KEEP : INT\n  T1 : TON\nEND_VAR\n"
                            "  LD START\n  ST LAMP\n  LD COUNT\n  ADD 1\n  ST COUNT\nEND_PROGRAM\n";

struct Plc : ::testing::Test {
    korvo::test::CompiledPLC plc;
    // Running one cycle after loading leaves COUNT at 1, which the user-list test later expects as
    // the displayed value.
    void SetUp() override {
        plc.Load({{"main.il", PROGRAM}});
        plc.AG.Reset();
        plc.AG.SetMode(MM_RUN);
        plc.AG.Cycle();
    }
    TForceTarget Target(const std::string& name) {
        TForceTarget t;
        std::string error;
        // A name that fails to resolve fails the test with the resolver's message but still
        // returns a default target.
        EXPECT_TRUE(ResolveForceTarget(plc.Proj, name, t, error)) << error;
        return t;
    }
    int64_t Value(const std::string& name) {
        const TForceTarget t = Target(name);
        const TUS64 v = plc.AG.GetMemory64(t.Adr);
        // A BOOL is the addressed bit of the low byte; anything else is read as the low 16 bits
        // cast to signed, so KEEP written as -42 reads back as -42 rather than 65494.
        return t.DataType == TR_BOOL ? (v.U8 >> t.Bit) & 1 : int16_t(v.U16);
    }
};

} // namespace

TEST_F(Plc, WriteOnceLastsUntilTheProgramOrTheOutsideChangesIt) {
    struct Case {
        const char* name;
        int64_t value;
        int64_t afterWrite, afterCycle; // read right after writing and after one more cycle
    };
    // COUNT goes from 1000 to 1001 because the program adds one, and %QX0.1 is LAMP's address, so
    // it behaves like LAMP; START comes last so the check after the loop sees it.
    const Case cases[] = {
        {"LAMP", 1, 1, 0},       // the program stores START into it every cycle
        {"KEEP", -42, -42, -42}, // nothing stores into it
        {"COUNT", 1000, 1000, 1001}, {"%QX0.1", 1, 1, 0},
        {"START", 1, 1, 1}, // an input: the next input phase reads it back from the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string means the write was accepted.
        EXPECT_EQ(WriteOnce(plc.AG, Target(c.name), c.value), "");
        EXPECT_EQ(Value(c.name), c.afterWrite);
        plc.AG.Cycle();
        EXPECT_EQ(Value(c.name), c.afterCycle);
    }
    EXPECT_EQ(Value("LAMP"), 1) << "START written once is on for good";
}

TEST_F(Plc, WriteOnceRefusesWhatDoesNotFitAndLeavesForcesAlone) {
    // 40000 is above the INT maximum of 32767, and 2 is neither 0 nor 1 for a BOOL.
    EXPECT_EQ(WriteOnce(plc.AG, Target("KEEP"), 40000), "Value out of range of type INT");
    EXPECT_EQ(WriteOnce(plc.AG, Target("LAMP"), 2), "Value out of range of type BOOL");
    EXPECT_EQ(WriteOnce(plc.AG, TForceTarget{2000, 0, TypeRef(DT_DINT)}, 1),
              "Address outside the data memory");
    EXPECT_EQ(WriteOnce(plc.AG, TForceTarget{100, 0, TypeRef(DT_STRING)}, 1),
              "A variable of type STRING cannot be written");
    const TForceTarget keep = Target("KEEP");
    // With KEEP forced to 5, the write still reports success, but the value stays at the forced 5.
    ASSERT_EQ(plc.AG.Force(keep.Adr, keep.Bit, keep.DataType, 5), "");
    EXPECT_EQ(WriteOnce(plc.AG, keep, 42), "");
    EXPECT_EQ(Value("KEEP"), 5);
}

TEST_F(Plc, UserListResolvesNamesAndAddresses) {
    TUserWatchList list;
    // Surrounding spaces are trimmed and the empty name is dropped, so four entries give three
    // rows; GONE is kept but marked not found.
    list.SetNames({"count", " %IW2", "GONE", ""}, &plc.Proj);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Row(0).Found);
    EXPECT_FALSE(list.Row(2).Found);
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"count", "%IW2", "GONE"}));
    EXPECT_EQ(list.TypeText(0), "INT");
    EXPECT_EQ(list.TypeText(1), "WORD");
    EXPECT_EQ(list.ValueText(plc.AG, 0), "1");
    EXPECT_EQ(list.ValueText(plc.AG, 2), "(not in this program)");
    plc.AG.SetMemory_IQBuf(2, 0x34);
    plc.AG.SetMemory_IQBuf(3, 0x12);
    // The input buffer bytes 0x34 and 0x12 form the word 0x1234 = 4660, read low byte first.
    EXPECT_EQ(list.OutsideText(plc.AG, 1), "4660");
    EXPECT_EQ(list.ValueText(plc.AG, 1), "0") << "the image until the next input phase";
    // COUNT is not an input, so it has no outside value to show.
    EXPECT_EQ(list.OutsideText(plc.AG, 0), "");

    struct Add {
        const char* name;
        std::string error;
    };
    const Add adds[] = {
        {"T1.ET", ""},
        {"T1", "'T1' is a function block instance; name one of its members"},
        {"COUNT", "'COUNT' is in the list already."},
        {"%IW2", "'%IW2' is in the list already."},
        {"  ", "Type the name of a variable or a direct address."},
    };
    for (const Add& a : adds) {
        SCOPED_TRACE(a.name);
        const std::string error = list.Add(a.name, &plc.Proj);
        // Only the start of the message is compared. The COUNT case shows that duplicates are
        // matched without regard to case, against the stored "count".
        if (a.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error.substr(0, a.error.size()), a.error) << error;
    }
    // Of the five additions, only T1.ET is accepted, giving four rows.
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.ValueText(plc.AG, 3), "t#0ms");
    EXPECT_TRUE(list.Remove(2));
    // An index past the end is refused instead of removing anything.
    EXPECT_FALSE(list.Remove(7));
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"count", "%IW2", "T1.ET"}));
}

TEST(WatchNamesInProjectFile, RoundTripKeepsTheRestOfTheFile) {
    const korvo::testkit::ScratchDir scratch;
    const std::filesystem::path dir = scratch.str();
    const std::string path = (dir / "p.plp").string();
    std::string error;
    ASSERT_TRUE(
        WriteFileAtomic(path, "[COMMON]\r\nID=MERLO19\r\nPOUCOUNT=0\r\n\r\n[MINE]\r\nX=1\r\n", error));
    ASSERT_TRUE(WriteWatchNames(path, {"COUNT", "%IW2", "T1.ET"}, error)) << error;
    std::string text;
    ASSERT_TRUE(ReadFileBytes(path, text, error));
    EXPECT_EQ(ReadWatchNames(text), (std::vector<std::string>{"COUNT", "%IW2", "T1.ET"}));
    EXPECT_NE(text.find("[MINE]\r\nX=1"), std::string::npos) << text;
    ASSERT_TRUE(WriteWatchNames(path, {}, error));
    ASSERT_TRUE(ReadFileBytes(path, text, error));
    // Writing an empty list removes the watch section, while the other sections stay.
    EXPECT_EQ(text.find("WATCHLIST"), std::string::npos);
    // The WATCHn keys are read in order even with WATCH1 missing, and the oversized COUNT does not
    // stop the read.
    EXPECT_TRUE(ReadWatchNames("[KORVO_WATCHLIST]\nCOUNT=99999999999\nWATCH0=A\nWATCH2=C\n") ==
                (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(ReadWatchNames("not an ini \x01").empty());
}
