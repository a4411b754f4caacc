// Value formatting for the watch window and the CLI.
#include "monitor/value_format.h"

#include "model/date_time.h"

#include <charconv>
#include <cstring>

namespace korvo {

namespace {
// Units are taken greedily from days down and skipped when zero: 93784005 ms gives t#1d2h3m4s5ms,
// 3600005 gives t#1h5ms and 2000 gives t#2s; the ms part shows when it is non-zero or the whole
// value was 0, as in t#0ms.
std::string TimeString(uint32_t t, bool wasZero) {
    std::string s = "t#";
    static constexpr struct {
        uint32_t ms;
        const char* unit;
    } units[] = {{86400000u, "d"}, {3600000u, "h"}, {60000u, "m"}, {1000u, "s"}};
    for (const auto& u : units) {
        if (t >= u.ms) {
            s += std::to_string(t / u.ms);
            s += u.unit;
            t %= u.ms;
        }
    }
    if (t > 0 || wasZero) {
        s += std::to_string(t);
        s += "ms";
    }
    return s;
}
} // namespace

std::string RealString(int32_t DataType, TUS64 Value) {
    char buf[40];
    std::to_chars_result r;
    // LREAL reads all 64 bits as a double; any other DataType reads the low 32 bits as a float.
    if (DataType == TypeRef(DT_LREAL)) {
        double d;
        std::memcpy(&d, &Value.U64, 8);
        r = std::to_chars(buf, buf + sizeof buf, d);
    } else {
        float f;
        std::memcpy(&f, &Value.U32, 4);
        r = std::to_chars(buf, buf + sizeof buf, f);
    }
    std::string s(buf, r.ptr);
    // The shortest form that reads back the same number, always with a point or an exponent.
    if (s.find_first_of(".ein") == std::string::npos)
        s += ".0";
    return s;
}

std::string GetValString(int32_t DataType, TDisplayType DisplayType, uint8_t BitAdr, TUS64 Value) {
    if (DataType == TR_TIME)
        return TimeString(Value.U32, Value.U32 == 0);
    if (DataType == TR_BOOL)
        return (Value.U8 >> (BitAdr & 7)) & 1 ? "1" : "0";
    if (DataType == TR_DATE)
        return DateLiteralText(Value.S32);
    if (DataType == TR_TIME_OF_DAY)
        return TimeOfDayLiteralText(Value.U32);
    if (DataType == TR_DATE_AND_TIME)
        return DateAndTimeLiteralText(Value.S64);
    if ((DataType == TypeRef(DT_REAL) || DataType == TypeRef(DT_LREAL)) && DisplayType == DTDEC)
        return RealString(DataType, Value);
    // Past the special cases only the table types -15 .. -2 are formatted, so REAL and LREAL shown
    // in hex or binary fall through to their raw bits.
    if (DataType > -2 || DataType < -15)
        return "???";
    const int32_t index = TableIndex(DataType);
    const int size = IECTYPES[size_t(index)].DataSize; // 8, 16, 32 or 64
    // Masking to the type's width keeps the higher bytes of the 64-bit value out; hex then prints
    // size / 4 digits with leading zeros, so an INT of -1 shows as 16#FFFF.
    const uint64_t bits = size >= 64 ? Value.U64 : Value.U64 & ((uint64_t(1) << size) - 1);
    switch (DisplayType) {
    case DTHEX: {
        static const char digits[] = "0123456789ABCDEF";
        std::string s = "16#";
        for (int i = size / 4 - 1; i >= 0; --i)
            s += digits[(bits >> (4 * i)) & 0xF];
        return s;
    }
    case DTBIN: {
        std::string s = "2#";
        for (int i = size - 1; i >= 0; --i)
            s += ((bits >> i) & 1) ? '1' : '0';
        return s;
    }
    case DTDEC:
    default:
        break;
    }
    if (InSet(TypeBit(DT_SINT) | TypeBit(DT_INT) | TypeBit(DT_DINT) | TypeBit(DT_LINT), index)) {
        // Sign-extend the low size bits.
        const int64_t v = size >= 64 ? int64_t(bits) : int64_t(bits << (64 - size)) >> (64 - size);
        return std::to_string(v);
    }
    // Unsigned types print the masked bits as they are.
    return std::to_string(bits);
}

} // namespace korvo
