// The shared model tables: type table, type references, instruction and keyword tables.
#include "model/plc_types.h"

#include <gtest/gtest.h>

#include <set>

using namespace korvo;

// GetTypeDesc takes three kinds of reference. Negative numbers pick built-in types: -1 is BOOL,
// -16 is TIME and -20 is a STRUCT entry. -1001 and -1002 pick two special entries. Zero and above
// index the project's type list.
TEST(TypeTable, GetTypeDescResolvesEveryKindOfReference) {
    std::vector<std::unique_ptr<TTypeDesc>> types;
    // The type list holds only this entry, so reference 0 finds it and reference 1 is already past
    // the end.
    types.push_back(std::make_unique<TTypeDesc>(TTypeDesc{"MYFB", -1, TDT_Type::STRUCT, 3, {}}));

    const TTypeDesc* time = GetTypeDesc(-16, types);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->TypeName, "TIME");
    EXPECT_EQ(time->DataSize, 32);

    const TTypeDesc* lit = GetTypeDesc(-1002, types);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->TypeName, "ANY_BIT/ANY_NUM");
    EXPECT_EQ(lit->DataSize, 32);
    EXPECT_EQ(GetTypeDesc(-1001, types)->TypeName, "<empty>");
    EXPECT_EQ(GetTypeDesc(-1, types)->TypeName, "BOOL");
    EXPECT_EQ(GetTypeDesc(-20, types)->DT_Type, TDT_Type::STRUCT);
    EXPECT_EQ(GetTypeDesc(0, types)->TypeName, "MYFB");

    // These values sit just outside each valid range: -21 is past the last built-in type, -1000
    // and -1003 are either side of the two special references, and 1 is past a list of one. The
    // int32 extremes must also give nullptr, not an out-of-range read.
    for (int32_t bad : {-21, -1000, -1003, 1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(GetTypeDesc(bad, types), nullptr) << bad;
}

TEST(TypeTable, SupportedTypesAndInitialImages) {
    std::set<std::string> supported;
    // This loop checks every built-in type index against the SUPPORTEDTYPES bit set and collects
    // the names of those that are in it. Exactly these 16 types must come out.
    for (int i = 0; i < IECTYPECOUNT; ++i)
        if (InSet(SUPPORTEDTYPES, i))
            supported.insert(IECTYPES[i].TypeName);
    EXPECT_EQ(supported, (std::set<std::string>{"BOOL", "BYTE", "WORD", "DWORD", "SINT", "INT", "DINT",
                                                "USINT", "UINT", "UDINT", "TIME", "REAL", "LREAL", "DATE",
                                                "TIME_OF_DAY", "DATE_AND_TIME"}));
    // Dates count days and milliseconds from 1970-01-01: zero is that day, at midnight; a time of
    // day needs 27 bits, a date and time 64.
    for (int32_t t : {DT_DATE, DT_TIME_OF_DAY, DT_DATE_AND_TIME})
        EXPECT_EQ(IECTYPES[size_t(t)].Initial, std::vector<uint8_t>(8, 0)) << t;
    // DATE and TIME_OF_DAY fit 32 bits. DATE_AND_TIME needs all 64 bits, even though each initial
    // image above is 8 bytes.
    EXPECT_EQ(IECTYPES[DT_DATE].DataSize, 32);
    EXPECT_EQ(IECTYPES[DT_TIME_OF_DAY].DataSize, 32);
    EXPECT_EQ(IECTYPES[DT_DATE_AND_TIME].DataSize, 64);
    // These are spot checks of the type-class sets. REAL counts as numeric and LWORD as a bit
    // type, while BYTE is not an integer type.
    EXPECT_TRUE(InSet(IEC_ANY_NUM, DT_REAL));
    EXPECT_FALSE(InSet(IEC_ANY_INT, DT_BYTE));
    EXPECT_TRUE(InSet(IEC_ANY_BIT, DT_LWORD));
}

TEST(InstructionTable, RowsPointedToByKeywordsCarryTheirName) {
    int checked = 0;
    // Keyword rows run from 1 to KEYWORDNUM. Only rows in the instruction group carry a GroupID
    // that indexes AWLCOMMANDS.
    for (int i = 1; i <= KEYWORDNUM; ++i) {
        if (KEYWORDS[i].Group != KG_AWLCMD)
            continue;
        const TAWLCmdDesc& row = AWLCOMMANDS[KEYWORDS[i].GroupID];
        EXPECT_STREQ(row.Name, KEYWORDS[i].Name);
        ++checked;
    }
    // Exactly 38 keywords point into the instruction table. A keyword added or regrouped changes
    // this count.
    EXPECT_EQ(checked, 38);
    // These pin single rows: the modifier mask, the micro-command codes, the operand count and one
    // operand-type mask. Operand types are ORed OpdBit flags.
    EXPECT_EQ(AWLCOMMANDS[17].Modifiers, MOD_N | MOD_C); // R
    EXPECT_EQ(AWLCOMMANDS[38].MicroCmd, 0x100);
    EXPECT_EQ(AWLCOMMANDS[55].MicroCmd, 0x1B0);
    EXPECT_EQ(AWLCOMMANDS[45].OpdNum, 0);
    EXPECT_EQ(AWLCOMMANDS[14].OpdTypes[1], OpdBit(OTFRETURN) | OpdBit(OTDIRECTADR) | OpdBit(OTVAR));
}

TEST(KeywordTable, OrderedUniqueAndCounted) {
    std::set<std::string> names;
    int supported = 0;
    for (int i = 1; i <= KEYWORDNUM; ++i) {
        // At i = 1 this comparison reads row 0, so IDs must rise strictly from row 0 on. That
        // makes the table sorted by ID.
        EXPECT_GT(KEYWORDS[i].ID, KEYWORDS[i - 1].ID) << KEYWORDS[i].Name;
        // insert().second is false for a name already seen, so any duplicate keyword name fails
        // here.
        EXPECT_TRUE(names.insert(KEYWORDS[i].Name).second) << KEYWORDS[i].Name;
        supported += KEYWORDS[i].Supported;
    }
    // Supported is summed as 0 or 1, so exactly 64 keywords count as supported.
    EXPECT_EQ(supported, 64);
    EXPECT_EQ(KEYWORDS[155].ID, KW_GET_TIME);
    EXPECT_STREQ(KEYWORDS[155].Name, "GET_TIME");
}

// FindKeyword returns the row index and ignores case: "function_block", "Program" and "get_time"
// all match. It returns 0 when nothing matches.
TEST(KeywordTable, FixedIdsAndLookup) {
    struct Case {
        const char* word;
        uint16_t id;
        uint16_t group;
        bool supported;
    };
    const Case cases[] = {
        {"FUNCTION", 0x4F, KG_PROGFB, true},
        {"function_block", 0x50, KG_PROGFB, true},
        {"Program", 0x7A, KG_PROGFB, true},
        {"END_FUNCTION", 0x36, KG_ENDPROGFB, true},
        {"END_FUNCTION_BLOCK", 0x37, KG_ENDPROGFB, true},
        {"END_PROGRAM", 0x39, KG_ENDPROGFB, true},
        {"VAR", 0xBB, KG_VARDEC, true},
        {"VAR_INPUT", 0xBF, KG_VARDEC, true},
        {"VAR_OUTPUT", 0xC1, KG_VARDEC, true},
        {"END_VAR", 0x40, KG_RESERVED, true},
        {"get_time", 0xC7, KG_PREDEF_FUNCS, true},
    };
    for (const Case& c : cases) {
        int row = FindKeyword(c.word);
        // Row 0 is the not-found result, so the lookup must be checked before KEYWORDS[row] is
        // trusted.
        ASSERT_GT(row, 0) << c.word;
        EXPECT_EQ(KEYWORDS[row].ID, c.id) << c.word;
        EXPECT_EQ(KEYWORDS[row].Group, c.group) << c.word;
        EXPECT_EQ(KEYWORDS[row].Supported, c.supported) << c.word;
    }
    // Three spellings must land on one row, and that row stores the name in upper case.
    for (const char* w : {"ton", "Ton", "TON"}) {
        int row = FindKeyword(w);
        ASSERT_GT(row, 0);
        EXPECT_STREQ(KEYWORDS[row].Name, "TON");
        EXPECT_EQ(KEYWORDS[row].Group, STANDARD_FUNCTION_BLOCKS);
        EXPECT_FALSE(KEYWORDS[row].Supported);
    }
    EXPECT_TRUE(KEYWORDS[FindKeyword("Q")].Supported);
    EXPECT_FALSE(KEYWORDS[FindKeyword("TRUE")].Supported);
    // A plain identifier and the empty string both give 0, not a keyword row.
    EXPECT_EQ(FindKeyword("MOTOR"), 0);
    EXPECT_EQ(FindKeyword(""), 0);
}

// GetSomeMem resizes the buffer to the new size, keeps the old prefix and zero-fills any growth.
// Trace: 720 bytes of 0xAB grown to 1440 keep byte 719 and zero bytes 720..1439. Shrinking to 100
// still keeps byte 99.
TEST(Memory, GetSomeMemKeepsPrefixAndZeroesGrowth) {
    std::vector<uint8_t> mem;
    GetSomeMem(mem, 0, 720);
    std::fill(mem.begin(), mem.end(), 0xAB);
    GetSomeMem(mem, 720, 1440);
    ASSERT_EQ(mem.size(), 1440u);
    EXPECT_EQ(mem[719], 0xAB);
    EXPECT_EQ(mem[720], 0);
    EXPECT_EQ(mem[1439], 0);
    GetSomeMem(mem, 1440, 100);
    ASSERT_EQ(mem.size(), 100u);
    EXPECT_EQ(mem[99], 0xAB);
}

// CodeAt(i) grows Code in blocks of 30 TAWLCommand records. CodeSize is counted in bytes, so it is
// 30 records after the first block and 60 after index 30 is touched.
TEST(Memory, CodeBufferGrowsByThirtyRecords) {
    TPOUDesc pou;
    for (int i = 0; i < 30; ++i) {
        pou.CodeAt(size_t(i)).MicroCmd = 0x10;
        pou.CmdCount = uint16_t(i + 1);
    }
    EXPECT_EQ(pou.CodeSize, int32_t(30 * sizeof(TAWLCommand)));
    pou.CodeAt(30).MicroCmd = 0x50;
    EXPECT_EQ(pou.CodeSize, int32_t(60 * sizeof(TAWLCommand)));
    // Records made by the growth start zeroed, while the earlier records keep their values.
    for (int i = 31; i < 60; ++i)
        EXPECT_EQ(pou.Code[size_t(i)].MicroCmd, 0) << i;
    EXPECT_EQ(pou.Code[29].MicroCmd, 0x10);
}

// AddConst appends 8 bytes and returns their byte offset: 0, then 8. The bytes go low byte first,
// so -5 starts with 0xFB, and b puts 0x88 at offset 8 and 0x11 at offset 15.
TEST(Memory, ConstantsAppendEightBytesEach) {
    TPOUDesc pou;
    TUS64 a{}, b{};
    a.S64 = -5;
    b.U64 = 0x1122334455667788ull;
    EXPECT_EQ(pou.AddConst(a), 0);
    EXPECT_EQ(pou.AddConst(b), 8);
    EXPECT_EQ(pou.ConstMemSize, 16);
    EXPECT_EQ(pou.ConstMem[0], 0xFB);
    EXPECT_EQ(pou.ConstMem[8], 0x88);
    EXPECT_EQ(pou.ConstMem[15], 0x11);
}
