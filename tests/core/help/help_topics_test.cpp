// Context help candidates: the word under the caret in IL text, the keywords tried for it, and
// the keywords tried for a message as the IDE shows it.
#include "help/help_topics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace korvo;

namespace {

struct WordCase {
    const char* Line;
    size_t Column;
    const char* Word;
};

const WordCase kWords[] = {
    {"  JMPCN loop", 2, "JMPCN"},   // caret before the word
    {"  JMPCN loop", 7, "JMPCN"},   // caret right after it
    {"  JMPCN loop", 4, "JMPCN"},   // inside
    {"  JMPCN loop", 9, "loop"},    // the operand
    {"  AND( x", 6, "AND"},         // after the parenthesis
    {"  AND( x", 5, "AND"},         // on it
    {"  )", 2, ")"},                // closing parenthesis
    {"  )", 3, ")"},                // right after it
    {"  LD T#1.5s", 6, "T#1.5s"},   // typed literal keeps its dot
    {"  ST %QX0.1", 5, "%QX0.1"},   // direct address
    {"  ST %QX0.1 ", 11, "%QX0.1"}, // caret right after the address
    {"  LD timer.Q", 5, "timer"},   // instance part of an output
    {"  LD timer.Q", 11, "Q"},      // output part
    {"  LD timer.Q", 10, "timer"},  // on the dot
    {"loop: LD x", 2, "loop"},      // label
    {"", 0, ""},                    // empty line
    {"    ", 2, ""},                // blanks only
    {"  LD x", 200, ""},            // caret beyond the end
    {"x", 1, "x"},                  // caret at the end of the line
};

TEST(HelpWordAt, FindsTheWordUnderTheCaret) {
    for (const WordCase& c : kWords)
        EXPECT_EQ(HelpWordAt(c.Line, c.Column), c.Word) << '"' << c.Line << "\" at " << c.Column;
}

// Every caret position of awkward lines, also past the end: the word is always a piece of the line.
TEST(HelpWordAt, StaysInsideTheLineAtEveryColumn) {
    const char* lines[] = {"",   "(",  ")",  ".",     "%",  "#",  "a.",           ".a",       "..",
                           "%.", "a(", "(a", "x.y.z", "T#", "#T", "  LD%IX0.0(*", "\t\tJMP\t"};
    for (const char* line : lines) {
        const std::string l = line;
        for (size_t col = 0; col <= l.size() + 3; ++col) {
            const std::string w = HelpWordAt(l, col);
            EXPECT_TRUE(w.empty() || w == ")" || l.find(w) != std::string::npos)
                << '"' << l << "\" at " << col << " gave \"" << w << '"';
        }
    }
}

struct CandidateCase {
    const char* Word;
    std::vector<std::string> Candidates;
};

TEST(WordKeywordCandidates, TryTheWordThenItsCanonicalForms) {
    const CandidateCase cases[] = {
        {"JMPCN", {"JMPCN"}},
        {"jmpcn", {"jmpcn", "JMPCN"}},
        {"Ton", {"Ton", "TON"}},
        {"T#5s", {"T#5s", "T#5S", "TIME"}},
        {"tod#12:00", {"tod#12:00", "TOD#12:00", "TIME_OF_DAY"}},
        {"INT#-5", {"INT#-5", "INT"}},
        {"16#FF", {"16#FF"}}, // a based number names no type
        {"%ix0.1", {"%ix0.1", "%IX0.1", "%IX", "%I"}},
        {"%M", {"%M"}},
        {")", {")"}},
        {"", {}},
    };
    for (const CandidateCase& c : cases)
        EXPECT_EQ(WordKeywordCandidates(c.Word), c.Candidates) << c.Word;
}

TEST(MessageFixedPart, CutsAtTheFirstVariablePart) {
    const std::pair<const char*, const char*> cases[] = {
        {"Data type mismatch:   CR is %s, expected %s", "Data type mismatch"},
        {"CR value out of range of type ", "CR value out of range of type"},
        {"Direct address expected (%xxx)", "Direct address expected (%xxx)"}, // no format
        {"Modifier \"(\" not allowed with ", "Modifier \"(\" not allowed with"},
        {"Division by zero", "Division by zero"},
        {"Cycle watchdog: too many instructions in one cycle", // a colon without a variable part
         "Cycle watchdog: too many instructions in one cycle"},
        {"%s", ""},
    };
    for (const auto& [message, fixed] : cases)
        EXPECT_EQ(MessageFixedPart(message), fixed) << message;
}

// The first candidate the index knows wins, so the fixed part of the message must come before
// any shorter group of words that could name another message.
TEST(MessageKeywordCandidates, ReachTheFixedPartBeforeShorterPrefixes) {
    struct Case {
        const char* Shown;
        const char* Fixed;
    };
    const Case cases[] = {
        {"Runtime error: Data type mismatch:   CR is INT, expected BOOL", "Data type mismatch"},
        {"Runtime error: Division by zero", "Division by zero"},
        {"Runtime error: CR value out of range of type SINT", "CR value out of range of type"},
        {"Unknown label in file main.il in line 7 at column 9", "Unknown label"},
        {"Modifier \"(\" not allowed with JMP in file a b.il in line 1 at column 3",
         "Modifier \"(\" not allowed with"},
        {"No PROGRAM found", "No PROGRAM found"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> list = MessageKeywordCandidates(c.Shown);
        ASSERT_FALSE(list.empty()) << c.Shown;
        const auto fixed = std::find(list.begin(), list.end(), c.Fixed);
        ASSERT_NE(fixed, list.end()) << c.Shown;
        for (auto it = list.begin(); it != fixed; ++it)
            EXPECT_GT(it->size(), fixed->size()) << c.Shown << ": \"" << *it << "\" comes first";
    }
    // Never a single word of a longer message ("CR" would find the current result's page).
    for (const std::string& k : MessageKeywordCandidates("Runtime error: CR empty"))
        EXPECT_NE(k, "CR");
    EXPECT_TRUE(MessageKeywordCandidates("").empty());
}

} // namespace
