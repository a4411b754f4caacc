// IL scanner, literal reader, direct addresses and type conversion names.
#include "compiler_util.h"

using namespace korvo;

namespace {

// One source line and the elements that successive reads must return from it.
struct ElementCase {
    std::string line;
    std::vector<std::string> elements; // read one after the other, blanks skipped between
};

// GetNextElement does not skip leading blanks itself, so SkipWhitespace runs before every read.
// The percent sign, "(", "(*" and the dot each come out as elements of their own, while letters
// and digits stay together, as in "IX0".
TEST(Scanner, CutsLinesIntoElements) {
    const std::vector<ElementCase> cases = {
        {"%IX0.1", {"%", "IX0", ".", "1"}},
        {"x := 5", {"x", ":=", "5"}},
        {"LD(x", {"LD", "(", "x"}},
        {"AND(*c*)", {"AND", "(*", "c", "*)"}},
        {"a;b", {"a", ""}}, // ';' belongs to no class: empty
                            // element, nothing consumed
        {"\tMotor_1,\tx", {"Motor_1", ",", "x"}},
    };
    for (const auto& c : cases) {
        // A fresh context per case, so column counting starts at zero for each line.
        TCompileContext ctx;
        // The scanner consumes from the front of the string it is given, so it gets a copy and the
        // case table stays unchanged.
        std::string s = c.line;
        for (const auto& expected : c.elements) {
            SkipWhitespace(ctx, s);
            EXPECT_EQ(GetNextElement(ctx, s), expected) << c.line;
        }
    }
}

// Traces ACHINDEX through "\t (* note *) LD  x // rest". Two blanks bring it to 2, and the
// ten-character block comment brings it to 12. One blank plus "LD" gives 15, two blanks plus "x"
// give 18, and the blank before "//" gives 19. The line comment then empties the string but leaves
// the column at 19.
TEST(Scanner, ColumnFollowsEverythingRemovedButLineComments) {
    TCompileContext ctx;
    std::string s = "\t (* note *) LD  x // rest";
    // SkipWhitespace returns the text it removed and advances the column by its length.
    EXPECT_EQ(SkipWhitespace(ctx, s), "\t ");
    EXPECT_EQ(ctx.ACHINDEX, 2);
    // SkipComment returns the comment body without its delimiters, but the column moves past both
    // delimiters.
    EXPECT_EQ(SkipComment(ctx, s), " note ");
    EXPECT_EQ(ctx.ACHINDEX, 12);
    SkipWhitespace(ctx, s);
    EXPECT_EQ(GetNextElement(ctx, s), "LD");
    EXPECT_EQ(ctx.ACHINDEX, 15);
    SkipWhitespace(ctx, s);
    EXPECT_EQ(GetNextElement(ctx, s), "x");
    EXPECT_EQ(ctx.ACHINDEX, 18);
    SkipWhitespace(ctx, s);
    EXPECT_EQ(SkipComment(ctx, s), " rest");
    EXPECT_EQ(ctx.ACHINDEX, 19);
    EXPECT_TRUE(s.empty());
}

// SkipComment removes exactly one comment, and only one that starts at the very first character. A
// second block comment, an inner "(*" and a comment further along stay in the string.
TEST(Scanner, CommentForms) {
    TCompileContext ctx;
    std::string s = "(*a*)(*b*)";
    EXPECT_EQ(SkipComment(ctx, s), "a"); // one block comment only
    EXPECT_EQ(s, "(*b*)");
    s = "(* a (* b *) c *)";
    SkipComment(ctx, s);
    EXPECT_EQ(s, " c *)"); // no nesting
    s = "(*x*)// y";
    EXPECT_EQ(SkipComment(ctx, s), " y"); // a block comment directly followed by a line comment
    EXPECT_TRUE(s.empty());
    s = "x (* y *)";
    EXPECT_EQ(SkipComment(ctx, s), ""); // must start at the first character
    s = "(* open";
    // An unterminated block comment raises ECompileError instead of swallowing the rest of the
    // line.
    try {
        SkipComment(ctx, s);
        FAIL() << "no error";
    } catch (const ECompileError& e) {
        EXPECT_STREQ(e.what(), "'*)' (end of comment) expected");
    }
}

// The extra characters given to GetNextElementX join an element only after it has begun with a
// word character. "INT#-5" and "T#1h_2m" stay whole, a leading "-" is returned alone, and a
// character outside the set, like "." in "t1.Q", ends the element.
TEST(Scanner, ExtraWordCharactersOnlyAfterAWordCharacter) {
    TCompileContext ctx;
    std::string s = "INT#-5 rest";
    EXPECT_EQ(GetNextElementX(ctx, s, "#+-"), "INT#-5");
    s = "T#1h_2m";
    EXPECT_EQ(GetNextElementX(ctx, s, "#+-"), "T#1h_2m");
    s = "-5";
    EXPECT_EQ(GetNextElementX(ctx, s, "#+-"), "-");
    s = "t1.Q";
    EXPECT_EQ(GetNextElementX(ctx, s, "#"), "t1");
    // With "." in the set, a direct address such as "QX1.3" is read as one element, and the
    // element stops at the blank.
    s = "QX1.3 :";
    EXPECT_EQ(GetNextElementX(ctx, s, "."), "QX1.3");
}

// Identifiers start with a letter or underscore and contain no other characters, no double
// underscore and no trailing blank. A reserved word in any case, such as "ton", "ld", "TRUE" or
// "LINT", is rejected.
TEST(Scanner, Identifiers) {
    TCompileContext ctx;
    for (const char* ok : {"Motor_1", "_x", "a1", "CTU1", "Q", "n", "S1", "CV", "r"})
        EXPECT_TRUE(IsIdent(ctx, ok)) << ok;
    for (const char* bad : {"", "1x", "a__b", "a-b", "ton", "ld", "TRUE", "END_VAR", "LINT", "x "})
        EXPECT_FALSE(IsIdent(ctx, bad)) << bad;
    // With COMPILINGSTANDARDIL set, standard block names such as "ton" and their input names such
    // as "IN" pass as identifiers. The double-underscore rule still holds.
    ctx.COMPILINGSTANDARDIL = true;
    EXPECT_TRUE(IsIdent(ctx, "ton"));
    EXPECT_TRUE(IsIdent(ctx, "IN"));
    EXPECT_FALSE(IsIdent(ctx, "a__b"));
}

// Names match without regard to case against the POU list, and against the variable list when its
// pointer is not null. With nullptr only POUs are searched, so "pump" is not found.
TEST(Scanner, AlreadyDefinedComparesUpperCase) {
    std::vector<std::string> pous = {"MAIN"}, vars = {"PUMP"};
    EXPECT_TRUE(AlreadyDefined(pous, &vars, "main"));
    EXPECT_TRUE(AlreadyDefined(pous, &vars, "Pump"));
    EXPECT_FALSE(AlreadyDefined(pous, &vars, "valve"));
    EXPECT_FALSE(AlreadyDefined(pous, nullptr, "pump"));
}

// Type names match in any case, including the short forms TOD and DT. A name that is no elementary
// type, such as a block name or the empty string, gives -1. LWORD, LINT, ULINT and STRING throw
// ECompileError instead of returning -1.
TEST(Scanner, FindIECType) {
    EXPECT_EQ(FindIECType("bool"), DT_BOOL);
    EXPECT_EQ(FindIECType("Time"), DT_TIME);
    EXPECT_EQ(FindIECType("UDINT"), DT_UDINT);
    EXPECT_EQ(FindIECType("TON"), -1);
    EXPECT_EQ(FindIECType("lreal"), DT_LREAL);
    EXPECT_EQ(FindIECType(""), -1);
    EXPECT_EQ(FindIECType("date"), DT_DATE);
    EXPECT_EQ(FindIECType("TOD"), DT_TIME_OF_DAY); // the standard's short names
    EXPECT_EQ(FindIECType("Time_Of_Day"), DT_TIME_OF_DAY);
    EXPECT_EQ(FindIECType("dt"), DT_DATE_AND_TIME);
    EXPECT_EQ(FindIECType("DATE_AND_TIME"), DT_DATE_AND_TIME);
    for (const char* unsupported : {"LWORD", "LINT", "ULINT", "STRING"})
        EXPECT_THROW(FindIECType(unsupported), ECompileError) << unsupported;
}

// A literal text, whether GetLiteralValue accepts it, and the value and type code expected when it
// does.
struct LiteralCase {
    std::string text;
    bool isLiteral;
    int64_t value;
    int32_t type;
};

// Untyped integers must fit 32 bits, so 2147483648 and 16#80000000 are rejected, while a typed
// prefix keeps BYTE#300 as 300. TIME units must descend, each at most once, and a later unit is
// bounded by the one before. So T#90m gives 5400000 but T#1h90m fails. T#1d2h3m4s5ms gives
// 86400000+7200000+180000+4000+5 = 93784005.
TEST(Literals, Values) {
    const std::vector<LiteralCase> cases = {
        {"0", true, 0, -1002},
        {"-5", true, -5, -1002},
        {"+7", true, 7, -1002},
        {"1_000", true, 1000, -1002},
        {"2147483647", true, 2147483647, -1002},
        {"-2147483648", true, -2147483648LL, -1002},
        {"2147483648", false, 0, 0},
        {"16#FF", true, 255, -1002},
        {"16#ff", true, 255, -1002},
        {"16#7FFFFFFF", true, 2147483647, -1002},
        {"16#80000000", false, 0, 0},
        {"INT#16#FF", true, 255, -7},
        {"2#1010_1010", true, 170, -1002},
        {"2#102", false, 0, 0},
        {"10#99", true, 99, -1002},
        {"16#", false, 0, 0},
        {"1__0", false, 0, 0},
        {"_1", false, 0, 0},
        {"BYTE#300", true, 300, -2},
        {"DINT#-5", true, -5, -8},
        {"true", true, 1, -1},
        {"BOOL#TRUE", true, 1, -1},
        {"FALSE", true, 0, -1},
        {"bool#1", true, 1, -1},
        {"T#1h30m", true, 5400000, -16},
        {"T#90m", true, 5400000, -16},
        {"TIME#2s_500ms", true, 2500, -16},
        {"t#1d", true, 86400000, -16},
        {"T#1d2h3m4s5ms", true, 93784005, -16},
        {"T#0ms", true, 0, -16},
        {"T#1h90m", false, 0, 0},
        {"T#1s1h", false, 0, 0},
        {"T#1m1m", false, 0, 0},
        {"T#5", false, 0, 0},
        {"T#", false, 0, 0},
        {"T#1.5s", false, 0, 0},
        {"T#1s_", false, 0, 0},
        {"T#1x", false, 0, 0},
        {"T#24d20h31m23s647ms", true, 2147483647, -16},
        {"T#5999999999999999DATE99", false, 0, 0}, // huge day count, then no unit: no overflow
        {"x", false, 0, 0},
        {"motor", false, 0, 0},
        {"1x", false, 0, 0},
        {"16#x#1", false, 0, 0}, // only the text before the first "#" is a prefix
        // Reals: the bits of a float (REAL, also without a prefix) or a double (LREAL).
        {"1.5", true, 0x3FC00000, -14},
        {"2.0E3", true, 0x44FA0000, -14},
        {"-0.25", true, 0xBE800000, -14},
        {"1_000.5", true, 0x447A2000, -14},
        {"REAL#5", true, 0x40A00000, -14},
        {"LREAL#1.5", true, 0x3FF8000000000000, -15},
        {"lreal#2.5e-1", true, 0x3FD0000000000000, -15},
        {"1.", false, 0, 0},
        {".5", false, 0, 0},
        {"1.5.2", false, 0, 0},
        {"1.5E", false, 0, 0},
        {"2E3", false, 0, 0}, // a real without a prefix needs its point
        // Dates and times of day: days, milliseconds of the day, milliseconds since 1970-01-01.
        {"D#2024-01-15", true, 19737, -17},
        {"date#1969-12-31", true, -1, -17},
        {"D#2024-1-5", true, 19727, -17},
        {"TOD#12:30:15", true, 45015000, -18},
        {"time_of_day#08:00:00.5", true, 28800500, -18},
        {"TOD#23:59:59.999", true, 86399999, -18},
        {"DT#2024-01-15-12:30:00", true, 1705321800000, -19},
        {"DATE_AND_TIME#1970-01-01-00:00:00.05", true, 50, -19},
    };
    for (const auto& c : cases) {
        // The value is compared only when both the call and the case report a literal. A rejected
        // text is checked by its false result alone.
        int32_t type = 0;
        TUS64 v{};
        // Dates count days from 1970-01-01, so D#2024-01-15 gives 19737 and 1969-12-31 gives -1.
        // DT adds the milliseconds of the day: 19737 × 86400000 + 45000000 = 1705321800000 for
        // 12:30:00.
        bool r = GetLiteralValue(c.text, type, v);
        EXPECT_EQ(r, c.isLiteral) << c.text;
        if (r && c.isLiteral) {
            EXPECT_EQ(v.S64, c.value) << c.text;
            EXPECT_EQ(type, c.type) << c.text;
        }
    }
}

// Each text must throw ECompileError with exactly this message, naming the bad field and its
// allowed range. Leap years follow the Gregorian rule, so 1900 has no February 29 while 2024 does.
// T#24d20h31m23s648ms is one millisecond above 2147483647.
TEST(Literals, Errors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"8#17", "Invalid arithmetic base"},
        {"3#1", "Invalid arithmetic base"},
        {"INT#TRUE", "Error in expression"},
        {"LINT#1", "Data type not supported"},
        {"REAL#1.0E39", "REAL literal out of range"},
        {"LREAL#1.0E999", "REAL literal out of range"},
        {"LWORD#1", "Data type not supported"},
        {"D#2023-02-29", "Invalid date: February 2023 has 28 days"},
        {"D#1900-02-29", "Invalid date: February 1900 has 28 days"},
        {"D#2024-04-31", "Invalid date: April 2024 has 30 days"},
        {"D#2024-02-00", "Invalid date: day 0 (1 to 29)"},
        {"DATE#2024-13-01", "Invalid date: month 13 (1 to 12)"},
        {"D#0000-01-01", "Invalid date: year 0 (1 to 9999)"},
        {"D#10000-01-01", "Invalid date: year 10000 (1 to 9999)"},
        {"D#2024-01", "DATE literal expected as D#yyyy-mm-dd"},
        {"D#2024/01/15", "DATE literal expected as D#yyyy-mm-dd"},
        {"D#", "DATE literal expected as D#yyyy-mm-dd"},
        {"TOD#25:00:00", "Invalid time of day: hour 25 (0 to 23)"},
        {"TOD#24:00:00", "Invalid time of day: hour 24 (0 to 23)"},
        {"tod#12:60:00", "Invalid time of day: minute 60 (0 to 59)"},
        {"TOD#12:00:60", "Invalid time of day: second 60 (0 to 59)"},
        {"TOD#08:00:00.1234",
         "Invalid time of day: more than 3 digits of a second (values are counted in milliseconds)"},
        {"TOD#12:30", "TIME_OF_DAY literal expected as TOD#hh:mm:ss"},
        {"TOD#12:30:00.", "TIME_OF_DAY literal expected as TOD#hh:mm:ss"},
        {"TIME_OF_DAY#noon", "TIME_OF_DAY literal expected as TOD#hh:mm:ss"},
        {"DT#2024-01-15", "DATE_AND_TIME literal expected as DT#yyyy-mm-dd-hh:mm:ss"},
        {"DT#2024-01-15-12:30:00x", "DATE_AND_TIME literal expected as DT#yyyy-mm-dd-hh:mm:ss"},
        {"dt#2024-02-30-03:04:05", "Invalid date: February 2024 has 29 days"},
        {"DATE_AND_TIME#2024-01-15-24:00:00", "Invalid time of day: hour 24 (0 to 23)"},
        {"X#12", "Invalid literal prefix"},
        {"T#24d20h31m23s648ms", "TIME literal out of range"},
        {"T#50d", "TIME literal out of range"},
        {"T#99999999999999999999ms", "TIME literal out of range"},
        {"T#99999999999999999999d", "TIME literal out of range"},
        {"T#5999999999999999h", "TIME literal out of range"},
    };
    for (const auto& [text, message] : cases) {
        int32_t type = 0;
        TUS64 v{};
        try {
            GetLiteralValue(text, type, v);
            // Reaching this line means GetLiteralValue returned without throwing, which counts as
            // a failure for every case here.
            ADD_FAILURE() << text << ": no error";
        } catch (const ECompileError& e) {
            EXPECT_EQ(e.what(), message) << text;
        }
    }
}

// An address text, whether GetDirectAdr accepts it, and the byte, bit, size in bits and type code
// it must produce.
struct AddressCase {
    std::string text;
    bool valid;
    int32_t byte;
    int bit;
    int size;
    int32_t type;
};

// Each area spans 16 bytes, with outputs from byte 16 and markers from byte 32, so QX2.0 is byte
// 18 and MW14 byte 46. A bit address without a dot counts bits: I12 is byte 1 bit 4, and MX127 is
// byte 32+15 bit 7. ID12 ends at byte 15 and passes, while MD13, MW15 and ML9 would reach byte 16
// and fail.
TEST(DirectAddress, Forms) {
    const std::vector<AddressCase> cases = {
        {"IX0.7", true, 0, 7, 1, -1},   {"I12", true, 1, 4, 1, -1},    {"ix15.7", true, 15, 7, 1, -1},
        {"QX2.0", true, 18, 0, 1, -1},  {"Q0.1", true, 16, 1, 1, -1},  {"MX127", true, 47, 7, 1, -1},
        {"IB3", true, 3, -1, 8, -2},    {"QB15", true, 31, -1, 8, -2}, {"MW14", true, 46, -1, 16, -3},
        {"ID12", true, 12, -1, 32, -4}, {"ML8", true, 40, -1, 64, -5}, {"MD13", false, 0, 0, 0, 0},
        {"IX16.0", false, 0, 0, 0, 0},  {"IX0.8", false, 0, 0, 0, 0},  {"I128", false, 0, 0, 0, 0},
        {"MW15", false, 0, 0, 0, 0},    {"ML9", false, 0, 0, 0, 0},    {"IX", false, 0, 0, 0, 0},
        {"I", false, 0, 0, 0, 0},       {"", false, 0, 0, 0, 0},       {"X0.0", false, 0, 0, 0, 0},
        {"IB1.0", false, 0, 0, 0, 0},   {"IX0.", false, 0, 0, 0, 0},   {"IX.1", false, 0, 0, 0, 0},
        {"IY0", false, 0, 0, 0, 0},     {"IB-1", false, 0, 0, 0, 0},   {"IX0.1x", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The values -99 and 0xEE show which outputs GetDirectAdr left unwritten.
        int32_t byte = -99, type = 0, adrType = 0;
        uint8_t bit = 0xEE;
        int16_t size = 0;
        bool r = GetDirectAdr(c.text, byte, bit, size, type, adrType);
        EXPECT_EQ(r, c.valid) << c.text;
        if (r && c.valid) {
            EXPECT_EQ(byte, c.byte) << c.text;
            EXPECT_EQ(int(bit), c.bit < 0 ? 0xEE : c.bit) << c.text; // B/W/D/L leave BitAdr alone
            EXPECT_EQ(size, c.size) << c.text;
            EXPECT_EQ(type, c.type) << c.text;
            // The same type code must appear in both type outputs.
            EXPECT_EQ(adrType, c.type) << c.text;
        }
    }
}

// Conversion names split at "_TO_" into source and target type codes, matched in any case. Unknown
// type names, a missing part or a missing "_TO_" give false. LINT or LWORD on either side throws
// ECompileError.
TEST(TypeConversion, Names) {
    int32_t a = -1, b = -1;
    EXPECT_TRUE(IsTypeConvFunc("INT_TO_BYTE", a, b));
    EXPECT_EQ(a, DT_INT);
    EXPECT_EQ(b, DT_BYTE);
    EXPECT_TRUE(IsTypeConvFunc("time_to_dint", a, b));
    EXPECT_EQ(a, DT_TIME);
    EXPECT_EQ(b, DT_DINT);
    EXPECT_FALSE(IsTypeConvFunc("A_TO_B", a, b));
    EXPECT_FALSE(IsTypeConvFunc("INT_TO_", a, b));
    EXPECT_FALSE(IsTypeConvFunc("INTTOBYTE", a, b));
    EXPECT_THROW(IsTypeConvFunc("LINT_TO_INT", a, b), ECompileError);
    EXPECT_THROW(IsTypeConvFunc("INT_TO_LWORD", a, b), ECompileError);
    EXPECT_TRUE(IsTypeConvFunc("REAL_TO_INT", a, b));
    EXPECT_EQ(a, DT_REAL);
}

// CR LF and LF both end a line. A final line break adds no empty line after it, so "a\r\n\r\n"
// gives "a" plus one empty line, and empty text gives no lines.
TEST(SourceText, SplitsLfAndCrlfAlike) {
    EXPECT_EQ(SplitLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
}

} // namespace
