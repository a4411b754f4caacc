// POU discovery: header scan, library cutter, editor name and kind readers.
#include "compiler_util.h"

using namespace korvo;
using korvo::test::Files;
using korvo::test::Project;

namespace {

// Each case gives the expected message and its zero-based line and column. Every error lies in the
// only project file.
struct HeaderCase {
    std::string text;
    std::string message;
    int32_t line, column;
};

TEST(HeaderScan, ErrorsAtTheirPosition) {
    // For example, "PROGRAM Main;" fails at column 12, the ';' right after the name, and "FUNCTION
    // F : LINT" fails at 17, the end of the type. An unclosed comment is reported at 0, 0, where
    // it opens.
    const std::vector<HeaderCase> cases = {
        {"PROGRAM Main;\nLD 1\nEND_PROGRAM", "End of line expected", 0, 12},
        {"FUNCTION F : LINT\nEND_FUNCTION", "Data type not supported", 0, 17},
        {"FUNCTION F INT", "':' expected", 0, 14},
        {"FUNCTION F :", "Type identifier expected", 0, 12},
        {"FUNCTION F : FOO", "Unknown type identifier", 0, 16},
        {"FUNCTION F : INT x", "End of line expected", 0, 17},
        {"PROGRAM", "POU-name expected", 0, 7},
        {"PROGRAM   ", "POU-name expected", 0, 10},
        {"PROGRAM 1st", "Invalid identifier", 0, 11},
        {"PROGRAM LD", "'LD' is a reserved word and cannot name a POU", 0, 10},
        {"PROGRAM a__b", "Invalid identifier", 0, 12},
        {"PROGRAM ;", "Invalid identifier", 0, 8},
        {"\n  VAR", "PROGRAM, FUNCTION or FUNCTION_BLOCK expected", 1, 5},
        {"LD x\nEND_PROGRAM", "PROGRAM, FUNCTION or FUNCTION_BLOCK expected", 0, 2},
        {"x\nPROGRAM Main\nLD 1\nEND_PROGRAM", "PROGRAM, FUNCTION or FUNCTION_BLOCK expected", 0, 1},
        {"TON t", "Keyword not supported", 0, 3},
        {"(* open\nPROGRAM Main", "'*)' (end of comment) expected", 0, 0},
        {"PROGRAM TON", "'TON' is a reserved word and cannot name a POU", 0, 11},
    };
    for (const auto& c : cases) {
        Project p(c.text);
        auto r = p.Compile();
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        EXPECT_EQ(r.pou, int32_t(p.libCount)) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_EQ(r.column, c.column) << c.text;
    }
}

TEST(HeaderScan, CommentsBeforeAndAfterTheHeader) {
    Project p("(* a program *)\n// more\n\n  PROGRAM Main (* main *)\n  LD 1\nEND_PROGRAM // done");
    ASSERT_TRUE(p.Compile().ok);
    EXPECT_EQ(p.desc.MainPOUStartLine, 3);
    EXPECT_EQ(p.desc.MainPOUEndLine, 5);
    EXPECT_EQ(p.Main().POUName, "Main");
    EXPECT_EQ(p.Main().POUType, PTPROGRAM);
    // VarGroups is a mask of the declaration groups the POU kind allows. Here it is 0x7F for a
    // PROGRAM.
    EXPECT_EQ(p.Main().VarGroups, 0x7F);
}

TEST(HeaderScan, ProgramHeaderResetsCodeToTheFrameRecord) {
    Project p("PROGRAM Main\nVAR\nx : INT\nEND_VAR\nLD 1\nST x\nEND_PROGRAM");
    ASSERT_TRUE(p.Compile().ok);
    TCompileContext ctx;
    // The project-wide state that a fresh header scan fills is reset here, so the main file's scan
    // can run alone.
    p.desc.Identifiers.clear();
    p.desc.MainPOU = -1;
    UpdatePOUDesc(ctx, p.desc, int32_t(p.libCount), p.File(0));
    const TPOUDesc& m = p.File(0);
    // The code shrinks to the single frame record holding the process-image size 48. Later entries
    // are zeroed while the buffer keeps room for 30 commands.
    EXPECT_EQ(m.CmdCount, 1);
    EXPECT_EQ(m.Code[0].MicroCmd, 0x1010);
    EXPECT_EQ(m.Code[0].OpdLong, 48u);
    EXPECT_EQ(m.Code[1].MicroCmd, 0); // rest of the buffer cleared, capacity kept
    EXPECT_EQ(m.CodeSize, int32_t(30 * sizeof(TAWLCommand)));
    EXPECT_EQ(m.LocalMemSize, 48);
    EXPECT_TRUE(m.VarList.empty());
    EXPECT_TRUE(m.Identifiers.empty());
    EXPECT_EQ(m.ConstMemSize, 0);
    EXPECT_EQ(p.desc.MainPOU, int32_t(p.libCount));
}

TEST(HeaderScan, KindsSetGroupsAndTypes) {
    Project p(Files{{"main.il", "PROGRAM Main\nLD 1\nEND_PROGRAM"},
                    {"fb.il", "FUNCTION_BLOCK Blk\nEND_FUNCTION_BLOCK"},
                    {"f.il", "FUNCTION F : Blk\nEND_FUNCTION"},
                    {"g.il", "FUNCTION G : udint\nEND_FUNCTION"}});
    ASSERT_TRUE(p.Compile().ok);
    EXPECT_EQ(p.File(1).POUType, PTFUNCTION_BLOCK);
    EXPECT_EQ(p.File(1).VarGroups, 0x1F);
    EXPECT_EQ(p.File(2).POUType, PTFUNCTION);
    EXPECT_EQ(p.File(2).VarGroups, 0x0B); // VAR, VAR_INPUT, VAR_IN_OUT
    EXPECT_EQ(p.File(2).ReturnType, 11); // type list: 11 library blocks, then Blk
    // Type names match without regard to case, so udint is accepted.
    EXPECT_EQ(p.File(3).ReturnType, -12);
    ASSERT_EQ(p.desc.TypeList.size(), 12u);
    EXPECT_EQ(p.desc.TypeList[11]->TypeName, "Blk");
    // FB holds the POU index of the file that defines the type, here the second project file.
    EXPECT_EQ(p.desc.TypeList[11]->FB, int32_t(p.libCount) + 1);
    EXPECT_EQ(p.desc.TypeList[11]->DataSize, -1); // not used, not compiled
    EXPECT_EQ(p.desc.Identifiers, (std::vector<std::string>{"MAIN", "BLK", "F", "G"}));
}

TEST(HeaderScan, FunctionReturnTypeMustBeRegisteredEarlier) {
    Project p(Files{{"f.il", "FUNCTION F : Blk\nEND_FUNCTION"},
                    {"fb.il", "FUNCTION_BLOCK Blk\nEND_FUNCTION_BLOCK"},
                    {"main.il", "PROGRAM Main\nLD 1\nEND_PROGRAM"}});
    // Headers are scanned in file order, so when F's header is read Blk is not yet a type. The
    // error lands in the first file.
    auto r = p.Compile();
    EXPECT_EQ(r.message, "Unknown type identifier");
    EXPECT_EQ(r.pou, int32_t(p.libCount));
}

TEST(HeaderScan, ProjectWideErrors) {
    {
        Project p(
            Files{{"a.il", "PROGRAM A\nLD 1\nEND_PROGRAM"}, {"b.il", "\nPROGRAM B\nLD 1\nEND_PROGRAM"}});
        auto r = p.Compile();
        EXPECT_EQ(r.message, "More than one PROGRAM");
        EXPECT_EQ(r.pou, int32_t(p.libCount) + 1);
        EXPECT_EQ(r.line, 1);
        EXPECT_EQ(r.column, 9);
    }
    {
        Project p(Files{{"a.il", "PROGRAM pump\nLD 1\nEND_PROGRAM"},
                        {"b.il", "FUNCTION_BLOCK PUMP\nEND_FUNCTION_BLOCK"}});
        auto r = p.Compile();
        // POU names compare without case, so PUMP clashes with pump. Column 19 is the end of the
        // name.
        EXPECT_EQ(r.message, "POU already defined");
        EXPECT_EQ(r.pou, int32_t(p.libCount) + 1);
        EXPECT_EQ(r.column, 19);
    }
    {
        Project p(Files{{"fb.il", "FUNCTION_BLOCK Blk\nEND_FUNCTION_BLOCK"}});
        auto r = p.Compile();
        EXPECT_EQ(r.message, "No PROGRAM found");
        EXPECT_EQ(r.pou, int32_t(p.libCount)); // where the header scan stopped
    }
    {
        Project p(Files{}, false);
        auto r = p.Compile();
        EXPECT_EQ(r.message, "No PROGRAM found");
        // With no files there is no POU to point at, so the index is -1, and FormatCompileError
        // turns that into the bare message.
        EXPECT_EQ(r.pou, -1);
    }
}

TEST(HeaderScan, AFileWithoutHeaderLosesItsOldName) {
    Project p(Files{{"main.il", "PROGRAM Main\nLD 1\nEND_PROGRAM"},
                    {"f.il", "FUNCTION F : INT\nVAR_INPUT\na : INT\nEND_VAR\nLD a\nST F\nEND_FUNCTION"}});
    ASSERT_TRUE(p.Compile().ok);
    EXPECT_EQ(p.File(1).POUName, "F");
    p.File(1).POUText = {"(* emptied *)"};
    p.File(0).POUText = SplitLines("PROGRAM Main\nLD 1\nF\nEND_PROGRAM");
    auto r = p.Compile();
    // A recompile rescans every header, so the emptied file loses its name and kind. The bare "F"
    // in main is then read as a label missing its ':'.
    EXPECT_EQ(p.File(1).POUName, "");
    EXPECT_EQ(p.File(1).POUType, PTUNKNOWN);
    EXPECT_EQ(r.message, "':' expected"); // F is no POU any more: read as a label
    EXPECT_EQ(r.line, 2);
}

TEST(LibraryCutter, CutsPOUsWithoutBlankAndCommentLines) {
    TProjectDesc p;
    TCompileContext ctx;
    // With this flag, CreatePOUDescs cuts one library text into several POUs and accepts a keyword
    // such as TON as a block name.
    ctx.COMPILINGSTANDARDIL = true;
    CreatePOUDescs(
        ctx, p,
        SplitLines("text outside\r\nFUNCTION_BLOCK X\r\n\r\nVAR\r\n(* c *)\r\nEND_VAR\r\n   LD 1\r\n"
                   "END_FUNCTION_BLOCK\r\nignored\r\nFUNCTION_BLOCK TON (* keyword name *)\r\n"
                   "END_FUNCTION_BLOCK"));
    ASSERT_EQ(p.POUList.size(), 2u);
    const TPOUDesc& x = *p.POUList[0];
    // Text outside POUs, blank lines and comment-only lines are dropped, and CRs are stripped.
    // Indentation inside the POU is kept.
    EXPECT_EQ(x.POUText, (std::vector<std::string>{"FUNCTION_BLOCK X", "VAR", "END_VAR", "   LD 1",
                                                   "END_FUNCTION_BLOCK"}));
    EXPECT_TRUE(x.Compiled);
    EXPECT_EQ(x.POUType, PTFUNCTION_BLOCK);
    EXPECT_EQ(x.CodeSize, int32_t(30 * sizeof(TAWLCommand)));
    EXPECT_EQ(p.POUList[1]->POUName, "TON");
    ASSERT_EQ(p.TypeList.size(), 2u);
    EXPECT_EQ(p.TypeList[1]->TypeName, "TON");
    // The type points at its POU by index, and its size stays -1 until the block compiles. Library
    // names are not added to Identifiers.
    EXPECT_EQ(p.TypeList[1]->FB, 1);
    EXPECT_EQ(p.TypeList[1]->DataSize, -1);
    EXPECT_TRUE(p.Identifiers.empty());
}

TEST(LibraryCutter, Errors) {
    const std::vector<HeaderCase> cases = {
        {"FUNCTION_BLOCK X\nEND_FUNCTION", "Only allowed in a FUNCTION", 1, 12},
        {"FUNCTION F : INT\nEND_FUNCTION", "End of line expected", 0, 11},
        {"FUNCTION_BLOCK\nEND_FUNCTION_BLOCK", "POU-name expected", 0, 14},
        {"FUNCTION_BLOCK 1x", "Invalid identifier", 0, 17},
        {"FUNCTION_BLOCK X\nEND_FUNCTION_BLOCK x", "End of line expected", 1, 19},
        {"FUNCTION_BLOCK X\nEND_FUNCTION_BLOCK\nFUNCTION_BLOCK Y (* *\nEND_FUNCTION_BLOCK",
         "'*)' (end of comment) expected", 2, 17},
    };
    for (const auto& c : cases) {
        TProjectDesc p;
        TCompileContext ctx;
        ctx.COMPILINGSTANDARDIL = true;
        try {
            CreatePOUDescs(ctx, p, SplitLines(c.text));
            ADD_FAILURE() << c.text << ": no error";
        } catch (const ECompileError& e) {
            EXPECT_EQ(e.what(), c.message) << c.text;
            // The error position is left in the context's ALINDEX and ACHINDEX.
            EXPECT_EQ(ctx.ALINDEX, c.line) << c.text;
            EXPECT_EQ(ctx.ACHINDEX, c.column) << c.text;
        }
    }
}

TEST(EditorNames, NameAndKindOfAFile) {
    struct Case {
        std::string text;
        std::string name;
        TPOUType type;
    };
    const std::vector<Case> cases = {
        {"PROGRAM Main", "Main", PTPROGRAM},
        {"\n\n  function_block Blk_1 (* x *)", "Blk_1", PTFUNCTION_BLOCK},
        {"FUNCTION F:INT", "F", PTFUNCTION},
        {"FUNCTION", "", PTFUNCTION},
        {"PROGRAM LD", "", PTPROGRAM},
        {"PROGRAM 1x", "", PTPROGRAM},
        {"foo bar\nVAR\nPROGRAM Main", "", PTUNKNOWN},                  // VAR decides
        {"(* PROGRAM A *) PROGRAM Main\nPROGRAM B", "Main", PTPROGRAM}, // comments are skipped
        {"(* about\nPROGRAM A *)\nPROGRAM Main", "Main", PTPROGRAM},    // also over lines
        {"", "", PTUNKNOWN},
        {"just text", "", PTUNKNOWN},
        {"PROGRAM Main\r", "Main", PTPROGRAM},
    };
    for (const auto& c : cases) {
        auto lines = SplitLines(c.text);
        // Such a case is passed as one unsplit line, so the CR reaches the readers, and the name
        // comes back without it.
        if (c.text.back() == '\r')
            lines = {c.text}; // a CR left in the text by an editor
        // These readers only look at the text. The kind is found even when the name is missing or
        // not a valid identifier, and then the name is empty. Comments are skipped, even across
        // lines.
        EXPECT_EQ(GetPOUName(lines), c.name) << c.text;
        EXPECT_EQ(GetPOUType(lines), c.type) << c.text;
    }
}

} // namespace
