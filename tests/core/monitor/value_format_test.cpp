// GetValString: the watch window's value texts.
#include "monitor/value_format.h"

#include <gtest/gtest.h>

using namespace korvo;

namespace {

// One row of the table: the type code given to GetValString, the display type, a bit number, the
// raw 64-bit value and the exact text expected back.
struct FormatCase {
    int32_t type;
    TDisplayType display;
    // Bit position within the byte. Under type -1 the text is that bit alone, so bit 3 of 0x08
    // gives "1" and bit 3 of 0xF7 gives "0".
    uint8_t bit;
    uint64_t value;
    const char* text;
};

// Codes -16 to -19 ignore the display type, while REAL still honours hex. The largest TIME case
// equals 4294967295 ms (49 d 17 h 2 m 47 s 295 ms), so only the low 32 bits count. DATE reads
// those bits signed, so 0xFFFFFFFF is day -1, 1969-12-31. Milliseconds drop trailing zeros: 500
// shows as .5 and 20 as .02.
TEST(GetValString, Table) {
    // Codes -2 to -13 have fixed widths. 0x1FF under -2 gives "255" because only the low byte
    // counts. -6 reads 0xFF signed and gives "-1". Hex and binary texts are zero-padded to the
    // full width.
    const FormatCase cases[] = {
        {-1, DTDEC, 0, 1, "1"},
        {-1, DTDEC, 3, 0x08, "1"},
        {-1, DTDEC, 3, 0xF7, "0"},
        {-1, DTHEX, 0, 1, "1"}, // BOOL ignores the display type
        {-2, DTDEC, 0, 0x1FF, "255"},
        {-2, DTHEX, 0, 0x0A, "16#0A"},
        {-2, DTBIN, 0, 0x05, "2#00000101"},
        {-3, DTBIN, 0, 0x8001, "2#1000000000000001"},
        {-3, DTHEX, 0, 0xBEEF, "16#BEEF"},
        {-4, DTDEC, 0, 0xFFFFFFFF, "4294967295"},
        {-4, DTHEX, 0, 0x1234, "16#00001234"},
        {-5, DTHEX, 0, 0x1, "16#0000000000000001"},
        {-6, DTDEC, 0, 0xFF, "-1"},
        {-6, DTHEX, 0, 0xFF, "16#FF"},
        {-7, DTDEC, 0, 0xFFFFFFFFFFFF8000ULL, "-32768"},
        {-8, DTDEC, 0, 0x80000000, "-2147483648"},
        {-9, DTDEC, 0, 0xFFFFFFFFFFFFFFFFULL, "-1"},
        {-10, DTDEC, 0, 0xFFFF, "255"},
        {-11, DTDEC, 0, 0xFFFF, "65535"},
        {-12, DTBIN, 0, 3, "2#00000000000000000000000000000011"},
        {-13, DTDEC, 0, 0xFFFFFFFFFFFFFFFFULL, "18446744073709551615"},
        {-16, DTDEC, 0, 0, "t#0ms"},
        {-16, DTHEX, 0, 1500, "t#1s500ms"},
        {-16, DTDEC, 0, 60000, "t#1m"},
        {-16, DTDEC, 0, 3600000, "t#1h"},
        {-16, DTDEC, 0, 86400000ULL + 3600000 + 60000 + 1000 + 1, "t#1d1h1m1s1ms"},
        {-16, DTDEC, 0, 0xFFFFFFFFFFFFFFFFULL, "t#49d17h2m47s295ms"}, // negative TIME: large unsigned
        {-14, DTDEC, 0, 0x3FC00000, "1.5"},                           // REAL: the bits of a float
        {-14, DTDEC, 0, 0x44FA0000, "2000.0"},
        {-14, DTHEX, 0, 0x3FC00000, "16#3FC00000"},
        {-15, DTDEC, 0, 0xBFD0000000000000ULL, "-0.25"}, // LREAL: the bits of a double
        {-15, DTDEC, 0, 0x4415AF1D78B58C40ULL, "1e+20"},
        {-17, DTDEC, 0, 19737, "D#2024-01-15"}, // DATE: days since 1970-01-01
        {-17, DTHEX, 0, 0, "D#1970-01-01"},     // whatever the display type
        {-17, DTDEC, 0, 0xFFFFFFFF, "D#1969-12-31"},
        {-17, DTDEC, 0, 0xFFF506C6, "D#0001-01-01"},
        {-17, DTDEC, 0, 2932896, "D#9999-12-31"},
        {-18, DTDEC, 0, 45015000, "TOD#12:30:15"}, // TIME_OF_DAY: ms since midnight
        {-18, DTDEC, 0, 28800500, "TOD#08:00:00.5"},
        {-18, DTBIN, 0, 86399999, "TOD#23:59:59.999"},
        {-18, DTDEC, 0, 20, "TOD#00:00:00.02"},
        {-19, DTDEC, 0, 1705321800000ULL, "DT#2024-01-15-12:30:00"}, // DATE_AND_TIME: ms since 1970
        {-19, DTDEC, 0, 1709251199500ULL, "DT#2024-02-29-23:59:59.5"},
        {-19, DTDEC, 0, 0xFFFFFFFFFFFFFFFFULL, "DT#1969-12-31-23:59:59.999"},
        {-20, DTDEC, 0, 1, "???"}, // STRING
        {0, DTDEC, 0, 1, "???"},   // function block type
        {TR_SLITERAL, DTDEC, 0, 1, "???"},
        {TR_CR_EMPTY, DTDEC, 0, 1, "???"},
    };
    for (const auto& c : cases) {
        // Value-initialised, then set through U64, so every width can be written as one 64-bit
        // number.
        TUS64 v{};
        v.U64 = c.value;
        // The streamed type code and value name the failing row; EXPECT_EQ alone would show only
        // the two texts.
        EXPECT_EQ(GetValString(c.type, c.display, c.bit, v), c.text)
            << "type " << c.type << " value " << c.value;
    }
}

} // namespace
