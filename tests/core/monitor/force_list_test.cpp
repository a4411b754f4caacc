// The forces as listed for the user: variable names through instances, direct addresses where
// no variable lies, values in the watch window's form; and value hints that fit the type.
#include "monitor/force_list.h"

#include "softplc/force_target.h"
#include "softplc_il.h"

#include <gtest/gtest.h>

using namespace korvo;

// DirectAddressName forms the area letter from the address base, the size letter from the type,
// and then the offset, plus the bit for BOOL. For example, FIRSTA + 1 with bit 7 gives %QX1.7, and
// FIRSTM + 8 as LINT gives %ML8. Both address 0 and FIRSTE + 4 name inputs.
TEST(ForceList, DirectAddressNames) {
    struct Case {
        int32_t adr;
        uint8_t bit;
        int32_t type;
        const char* name;
    } cases[] = {
        {0, 3, TR_BOOL, "%IX0.3"},
        {FIRSTA + 1, 7, TR_BOOL, "%QX1.7"},
        {FIRSTA + 2, 0, TypeRef(DT_WORD), "%QW2"},
        {FIRSTE + 4, 0, TypeRef(DT_INT), "%IW4"},
        {FIRSTM + 40, 0, TypeRef(DT_BYTE), "%MB40"},
        {FIRSTM, 0, TypeRef(DT_DINT), "%MD0"},
        {FIRSTM + 8, 0, TypeRef(DT_LINT), "%ML8"},
    };
    // Signed and unsigned types of one width share a size letter: INT gives W and DINT gives D.
    for (const Case& c : cases)
        EXPECT_EQ(DirectAddressName(c.adr, c.bit, c.type), c.name) << c.name;
}

// Each hint must begin with text that fits the type: a numeric range for the integer types, or an
// example literal for time, date and real types.
TEST(ForceList, HintsFitTheType) {
    struct Case {
        int32_t type;
        const char* start;
    } cases[] = {
        {TR_BOOL, "TRUE or FALSE"},
        {TR_TIME, "a duration such as T#"},
        {TypeRef(DT_SINT), "-128 to 127"},
        {TypeRef(DT_INT), "-32768 to 32767"},
        {TypeRef(DT_BYTE), "0 to 255"},
        {TypeRef(DT_UDINT), "0 to 4294967295"},
        {TypeRef(DT_LINT), "-9223372036854775808 to 9223372036854775807"},
        {TypeRef(DT_REAL), "a number such as 1.5"},
        {TypeRef(DT_LREAL), "a number such as 1.5"},
        {TypeRef(DT_DATE), "a date such as D#2024-01-15"},
        {TypeRef(DT_TIME_OF_DAY), "a time of day such as TOD#12:30:00"},
        {TypeRef(DT_DATE_AND_TIME), "a date and time such as DT#2024-01-15-12:30:00"},
        {TypeRef(DT_STRING), "a literal"},
    };
    // rfind with position 0 can match only at the start, so this is a prefix test. The whole hint
    // is printed on failure.
    for (const Case& c : cases)
        EXPECT_EQ(ForceValueHint(c.type).rfind(c.start, 0), 0u) << ForceValueHint(c.type);
}

// The text of a force (the list's value, the force prompt's start text) reads back to the same
// value: a REAL's value is the bits of its float and must not come back as that integer.
TEST(ForceList, ValueTextReadsBackToTheSameForce) {
    // Each text is parsed, shown again with ForceValueText, and parsed once more, and both values
    // must be equal. The DT case lies just before the 1970 zero point, so its stored value is
    // negative.
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {TR_BOOL, "TRUE"},
        {TypeRef(DT_INT), "-5"},
        {TypeRef(DT_UDINT), "70000"},
        {TR_TIME, "T#1s500ms"},
        {TypeRef(DT_REAL), "2.5"},
        {TypeRef(DT_LREAL), "-0.1"},
        {TR_DATE, "D#2024-01-15"},
        {TR_TIME_OF_DAY, "TOD#06:30:00.5"},
        {TR_DATE_AND_TIME, "DT#1969-12-31-23:59:59.999"},
    };
    for (const auto& [type, text] : cases) {
        int64_t v = 0, back = 0;
        std::string error;
        ASSERT_TRUE(ParseForceValue(type, text, v, error)) << text << ": " << error;
        const std::string shown = ForceValueText(type, v);
        ASSERT_TRUE(ParseForceValue(type, shown, back, error)) << shown << ": " << error;
        EXPECT_EQ(back, v) << text << " shown as " << shown;
    }
    // 0x40200000 is the IEEE single-precision bit pattern of 2.5. 23400500 ms is 6 h (21600000)
    // plus 30 min (1800000) plus 500 ms, so it prints as TOD#06:30:00.5.
    EXPECT_EQ(ForceValueText(TypeRef(DT_REAL), 0x40200000), "2.5");
    EXPECT_EQ(ForceValueText(TR_TIME_OF_DAY, 23400500), "TOD#06:30:00.5");
}

TEST(ForceList, NamesThroughInstancesAndAddressesElsewhere) {
    test::ILMachine m;
    // The program declares a located input bit, a plain INT and a CTU instance, so that forces can
    // be named through a variable, an instance member and raw addresses.
    ASSERT_TRUE(m.LoadAll({"PROGRAM main\nVAR\n  start AT %IX0.2 : BOOL\n  num : INT\n  ctr : CTU\nEND_VAR\n"
                           "  LD num\n  ST num\nEND_PROGRAM\n"}))
        << m.Error;
    TForceTarget t;
    std::string error;
    // Two targets are direct addresses with no variable on them: an output word and a flag bit.
    for (const char* name : {"start", "num", "ctr.PV", "%QW4", "%MX10.1"}) {
        ASSERT_TRUE(ResolveForceTarget(m.Proj, name, t, error)) << name << ": " << error;
        // The value depends on the resolved type: 1 for BOOL, 65529 for WORD, and -7 for the INT
        // targets.
        const int64_t value = t.DataType == TR_BOOL ? 1 : t.DataType == TypeRef(DT_WORD) ? 65529 : -7;
        // Force returns an empty string on success.
        ASSERT_EQ(m.AG.Force(t.Adr, t.Bit, t.DataType, value), "") << name;
    }
    // The list keeps the order of forcing and shows names in upper case. Addresses with no
    // variable keep their address form. The WORD shows 65529 unsigned, while INTs show -7.
    const std::vector<TForceEntry> list = ListForces(m.AG, m.Proj);
    ASSERT_EQ(list.size(), 5u);
    const char* names[] = {"START", "NUM", "CTR.PV", "%QW4", "%MX10.1"};
    const char* types[] = {"BOOL", "INT", "INT", "WORD", "BOOL"};
    const char* values[] = {"1", "-7", "-7", "65529", "1"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].Name, names[i]);
        EXPECT_EQ(list[i].TypeName, types[i]);
        EXPECT_EQ(list[i].Value, values[i]) << names[i];
    }
    // Once all forces are released, the list must be empty.
    m.AG.ReleaseAllForces();
    EXPECT_TRUE(ListForces(m.AG, m.Proj).empty());
}
