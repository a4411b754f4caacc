// Completion: instructions at the start of a line, the POU's variables as operands, an
// instance's inputs and outputs after '.', types after ':' in declarations; from the text as
// typed, with the library's function blocks.
#include "compiler/completion.h"

#include "softplc_il.h"

#include <gtest/gtest.h>

using namespace korvo;
using Items = std::vector<std::string>;

namespace {

const std::vector<std::string> Text = {
    "PROGRAM main",                   // 0
    "VAR",                            // 1
    "  Start AT %IX0.0 : BOOL",       // 2
    "  count, total : INT (* two *)", // 3
    "  Timer1 : TON",                 // 4
    "  mine : BLINK",                 // 5
    "  late : ",                      // 6
    "END_VAR",                        // 7
    "  LD co",                        // 8
    "  ST Timer1.",                   // 9
    "  LD Timer1.E",                  // 10
    "  ADD ",                         // 11
    "LOOP: JM",                       // 12
    "  CAL mine.",                    // 13
    "  LD Start (* co *)",            // 14
};

// Each query gives a line and column, the expected items in order, and the expected PrefixLength.
struct Case {
    const char* what;
    int line, column;
    Items items;
    // This is the length of the word already typed before the column, which the offered item
    // replaces.
    int prefix;
};

} // namespace

TEST(Completion, OffersWhatFitsThePlace) {
    test::ILMachine m;
    // The loaded project supplies the library blocks, such as TON with ET, IN, PT and Q, and the
    // project's own BLINK. The variables come from Text, not from the loaded program.
    ASSERT_TRUE(m.LoadAll(
        {"PROGRAM prog\nVAR\n  blk : BLINK\nEND_VAR\n  CAL blk\nEND_PROGRAM\n",
         "FUNCTION_BLOCK BLINK\nVAR_INPUT\n  GO : BOOL\nEND_VAR\nVAR_OUTPUT\n  LIT : BOOL\nEND_VAR\n"
         "VAR\n  inner : INT\nEND_VAR\n  LD GO\n  ST LIT\nEND_FUNCTION_BLOCK\n"}))
        << m.Error;
    // The project's own block as loaded from its file (its name and kind found in the text).
    m.Proj.POUList.back()->POUName = "BLINK";
    m.Proj.POUList.back()->POUType = PTFUNCTION_BLOCK;
    // For example, in "  LD co" at column 7 the prefix "co" (length 2) matches count but not
    // Start. In "  ADD " at column 5 the cursor is still on ADD, so only ADD( is offered, with
    // prefix 3. Variables come in case-insensitive order.
    const Case cases[] = {
        {"variables by prefix, any case", 8, 7, {"count"}, 2},
        {"library block members", 9, 12, {"ET", "IN", "PT", "Q"}, 0},
        {"members by prefix", 10, 14, {"ET"}, 1},
        {"own block: inputs and outputs, not internals", 13, 12, {"GO", "LIT"}, 0},
        {"instructions at the line start (not the word itself)", 11, 5, {"ADD("}, 3},
        {"instructions after a label", 12, 8, {"JMP", "JMPC", "JMPCN"}, 2},
        {"all variables after an instruction",
         11,
         6,
         {"count", "late", "mine", "Start", "Timer1", "total"},
         0},
        {"types after ':' in a declaration", 6, 9, {}, 0},
        {"no offer while naming a variable", 6, 4, {}, 0},
        {"nothing inside a comment", 14, 16, {}, 0},
    };
    for (const Case& c : cases) {
        const TCompletion got = CompleteAt(m.Proj, Text, c.line, c.column);
        // The type list is long, so only membership is checked: an elementary type, a library
        // block and the project's own block.
        if (std::string(c.what) == "types after ':' in a declaration") {
            EXPECT_NE(std::find(got.Items.begin(), got.Items.end(), "INT"), got.Items.end()) << c.what;
            EXPECT_NE(std::find(got.Items.begin(), got.Items.end(), "TON"), got.Items.end()) << c.what;
            EXPECT_NE(std::find(got.Items.begin(), got.Items.end(), "BLINK"), got.Items.end()) << c.what;
            continue;
        }
        EXPECT_EQ(got.Items, c.items) << c.what;
        EXPECT_EQ(got.PrefixLength, c.prefix) << c.what;
    }
}

TEST(Completion, BadPositionsOfferNothing) {
    TProjectDesc empty;
    // Lines outside Text offer nothing. Columns are clamped, so -5 acts as column 0 and 500 as the
    // end of "  LD co".
    for (const auto& [line, column] : std::vector<std::pair<int, int>>{{-1, 0}, {99, 0}, {8, -5}, {8, 500}}) {
        const TCompletion got = CompleteAt(empty, Text, line, column);
        if (line == 8 && column == 500)
            EXPECT_EQ(got.Items, Items{"count"});
        else if (line == 8)
            EXPECT_FALSE(got.Items.empty()); // column 0: instructions
        else
            EXPECT_TRUE(got.Items.empty());
    }
}
