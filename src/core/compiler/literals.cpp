// Literals (booleans, integers in base 2/10/16, typed literals, durations), direct addresses
// and type conversion names.
#include "compiler/literals.h"

#include "compiler/compile_error.h"
#include "compiler/il_scanner.h"
#include "model/date_time.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace korvo {

namespace {

// Bounds of a signed 32-bit integer: integer literals outside them make GetLiteralValue return
// false, and durations above kMaxLiteral throw TimeOutOfRange.
constexpr int64_t kMaxLiteral = 2147483647;
constexpr int64_t kMinLiteral = -2147483648LL;
// IsTypeConvFunc uses this set to tell whether a conversion involves a date type and must then be
// one of the few allowed pairs.
constexpr TTypeSet kDateTypes = TypeBit(DT_DATE) | TypeBit(DT_TIME_OF_DAY) | TypeBit(DT_DATE_AND_TIME);
// Clamping running values at 2^40 (about 1.1e12) keeps v*10+9 and v*16+15 far inside int64, while
// any clamped value still fails the later 32-bit range checks.
constexpr int64_t kSaturate = int64_t(1) << 40; // beyond every accepted value

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Empty input is false, so an empty prefix, byte part or bit part (such as "IX" or "IX3.") is
// rejected.
bool AllDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!IsDigit(c))
            return false;
    return true;
}

// Value of a non-empty digit run, saturated far beyond the 32-bit range.
int64_t DigitValue(std::string_view s) {
    int64_t v = 0;
    for (char c : s) {
        // Clamping after each digit means "99999999999999" yields 2^40 rather than overflowing.
        v = v * 10 + (c - '0');
        if (v > kSaturate)
            v = kSaturate;
    }
    return v;
}

// Duration after T# / TIME#, already upper case.
bool ReadDuration(std::string_view s, int64_t& ms) {
    // The units are ordered so a later unit compares greater; factor gives milliseconds per unit,
    // and limit caps every part after the first one.
    enum Unit { NONE, DAYS, HOURS, MINUTES, SECONDS, MSECS };
    static constexpr int64_t factor[] = {0, 86400000, 3600000, 60000, 1000, 1};
    static constexpr int64_t limit[] = {0, 0, 23, 59, 59, 999};
    Unit last = NONE;
    int64_t sum = 0;
    size_t i = 0;
    if (s.empty())
        return false;
    while (i < s.size()) {
        // Each part is a digit run followed by unit letters, such as "30M" in "1D30M".
        size_t d = i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        if (i == d)
            return false; // part without digits
        int64_t number = DigitValue(s.substr(d, i - d));
        size_t u = i;
        // Unit letters are collected greedily, so "MS" is read as one token and "1SM" fails as an
        // unknown unit.
        while (i < s.size() && (s[i] == 'D' || s[i] == 'H' || s[i] == 'M' || s[i] == 'S'))
            ++i;
        std::string_view us = s.substr(u, i - u);
        Unit unit;
        if (us == "D")
            unit = DAYS;
        else if (us == "H")
            unit = HOURS;
        else if (us == "M")
            unit = MINUTES;
        else if (us == "S")
            unit = SECONDS;
        else if (us == "MS")
            unit = MSECS;
        else
            return false;
        // Units must strictly decrease in size: "1M2H" fails (HOURS after MINUTES), and so does
        // "1H2H".
        if (unit <= last)
            return false; // out of order or repeated
        // The leading part has no cap, so "90M" gives 5400000 ms, but "1D25H" fails because 25 >
        // 23.
        if (last != NONE && number > limit[unit])
            return false;
        last = unit;
        // Saturate before multiplying: a huge day count times the day's milliseconds would
        // overflow 64 bits.
        if (number > kSaturate / factor[unit])
            sum = kSaturate;
        else
            sum += number * factor[unit];
        if (sum > kSaturate)
            sum = kSaturate;
        // One '_' after a unit is skipped only if something follows it; a trailing or doubled '_'
        // is left, and the next part then has no digits and fails.
        if (i < s.size() && s[i] == '_' && i + 1 < s.size())
            ++i;
    }
    ms = sum;
    return true;
}

// A real number: [+-]digits[.digits][E[+-]digits], '_' between digits; the '.' is required
// unless a type prefix says REAL or LREAL.
bool ReadReal(std::string_view s, bool needPoint, double& value) {
    // This holds the accepted characters without underscores, in the form std::strtod reads.
    std::string plain;
    size_t i = 0;
    // '_' is kept only after a digit of the same run and before a digit, so "1__0" stops at the
    // first '_' and the final length check fails.
    auto digits = [&] {
        size_t start = i;
        while (i < s.size() &&
               (IsDigit(s[i]) || (s[i] == '_' && i > start && i + 1 < s.size() && IsDigit(s[i + 1])))) {
            if (s[i] != '_')
                plain += s[i];
            ++i;
        }
        return i > start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        plain += s[i++];
    if (!digits())
        return false;
    bool point = false;
    if (i < s.size() && s[i] == '.') {
        plain += s[i++];
        point = true;
        if (!digits())
            return false;
    }
    if (i < s.size() && s[i] == 'E') {
        plain += s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            plain += s[i++];
        if (!digits())
            return false;
    }
    // The whole text must be consumed. Untyped literals need the '.', so "1E5" alone is not a
    // real, while "REAL#1" is.
    if (i != s.size() || (needPoint && !point))
        return false;
    // Any out-of-range magnitude shows up in the caller's isfinite check.
    value = std::strtod(plain.c_str(), nullptr);
    return true;
}

// An unsigned number of at least one digit at s[i...], saturated; false if there is no digit.
bool ReadNumber(std::string_view s, size_t& i, int64_t& n) {
    const size_t start = i;
    n = 0;
    while (i < s.size() && IsDigit(s[i])) {
        // The clamp at 1e9 bounds any digit run; a huge year is reported as 1000000000 by the
        // range message.
        n = std::min<int64_t>(n * 10 + (s[i] - '0'), 1000000000);
        ++i;
    }
    return i > start;
}

// The "has N days" message indexes this by m-1, after m is checked to be 1..12.
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// yyyy-mm-dd at s[i...] into days since 1970-01-01; a form error returns false, an impossible
// date fails with a message that says what is wrong.
bool ReadCivilDate(std::string_view s, size_t& i, int64_t& days) {
    int64_t y, m, d;
    // A missing number or separator returns false, so the caller throws its "expected as" form
    // message; the i++ steps past each separator.
    if (!ReadNumber(s, i, y) || i >= s.size() || s[i++] != '-' || !ReadNumber(s, i, m) || i >= s.size() ||
        s[i++] != '-' || !ReadNumber(s, i, d))
        return false;
    // Value errors throw with detail. For example, D#2023-02-30 throws "Invalid date: February
    // 2023 has N days", with N taken from DaysInMonth.
    if (y < 1 || y > 9999)
        throw ECompileError(std::string(msg::InvalidDate) + "year " + std::to_string(y) + " (1 to 9999)");
    if (m < 1 || m > 12)
        throw ECompileError(std::string(msg::InvalidDate) + "month " + std::to_string(m) + " (1 to 12)");
    const int32_t last = DaysInMonth(int32_t(y), int32_t(m));
    if (d < 1)
        throw ECompileError(std::string(msg::InvalidDate) + "day " + std::to_string(d) + " (1 to " +
                            std::to_string(last) + ")");
    if (d > last)
        throw ECompileError(msg::InvalidDate + std::string(kMonthNames[m - 1]) + " " + std::to_string(y) +
                            " has " + std::to_string(last) + " days");
    days = DaysFromCivil({int32_t(y), int32_t(m), int32_t(d)});
    return true;
}

// hh:mm:ss[.fff] at s[i...] into milliseconds since midnight, as ReadCivilDate.
bool ReadDaytime(std::string_view s, size_t& i, int64_t& ms) {
    int64_t h, m, sec;
    if (!ReadNumber(s, i, h) || i >= s.size() || s[i++] != ':' || !ReadNumber(s, i, m) || i >= s.size() ||
        s[i++] != ':' || !ReadNumber(s, i, sec))
        return false;
    int64_t frac = 0;
    if (i < s.size() && s[i] == '.') {
        // The fraction is scaled to milliseconds by its digit count: ".5" gives 500, ".05" gives
        // 50 and ".123" gives 123.
        const size_t start = ++i;
        int64_t f;
        if (!ReadNumber(s, i, f))
            return false;
        const size_t digits = i - start;
        if (digits > 3)
            throw ECompileError(std::string(msg::InvalidTimeOfDay) +
                                "more than 3 digits of a second (values are counted in milliseconds)");
        frac = f * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
    }
    // No lower checks are needed because ReadNumber reads unsigned digits only.
    if (h > 23)
        throw ECompileError(std::string(msg::InvalidTimeOfDay) + "hour " + std::to_string(h) + " (0 to 23)");
    if (m > 59)
        throw ECompileError(std::string(msg::InvalidTimeOfDay) + "minute " + std::to_string(m) +
                            " (0 to 59)");
    if (sec > 59)
        throw ECompileError(std::string(msg::InvalidTimeOfDay) + "second " + std::to_string(sec) +
                            " (0 to 59)");
    // Example: 12:30:15.5 gives ((12*60+30)*60+15)*1000+500 = 45015500.
    ms = ((h * 60 + m) * 60 + sec) * 1000 + frac;
    return true;
}

// The text after D#, TOD# or DT# (and their long prefixes) for the type index t.
void ReadDateValue(std::string_view s, int32_t t, TUS64& value) {
    size_t i = 0;
    int64_t days = 0, ms = 0;
    bool ok;
    // DATE_AND_TIME is the date, '-', then the time, as in "2024-01-02-03:04:05".
    if (t == DT_DATE)
        ok = ReadCivilDate(s, i, days);
    else if (t == DT_TIME_OF_DAY)
        ok = ReadDaytime(s, i, ms);
    else
        ok = ReadCivilDate(s, i, days) && i < s.size() && s[i++] == '-' && ReadDaytime(s, i, ms);
    // Trailing text also fails, so "D#2024-01-02X" throws DateExpected.
    if (!ok || i != s.size())
        throw ECompileError(t == DT_DATE          ? msg::DateExpected
                            : t == DT_TIME_OF_DAY ? msg::TimeOfDayExpected
                                                  : msg::DateAndTimeExpected);
    // DATE stores days, TIME_OF_DAY stores milliseconds, and DATE_AND_TIME stores milliseconds
    // from the combined days plus the time.
    value.S64 = t == DT_DATE ? days : t == DT_TIME_OF_DAY ? ms : days * MS_PER_DAY + ms;
}

} // namespace

bool GetLiteralValue(std::string_view Src, int32_t& DataType, TUS64& LitValue) {
    // The value is cleared first; the REAL branch writes only the U32 member.
    LitValue.U64 = 0;
    // Upper case lets the prefixes, hex digits, 'E', TRUE and unit letters each be matched in one
    // case.
    std::string s = UpperCase(Src);
    int32_t typeIndex = -1;

    // 1. Type prefix.
    size_t hash = s.find('#');
    if (hash != std::string::npos) {
        std::string prefix = s.substr(0, hash);
        // Date prefixes are read in full by ReadDateValue, which throws on any failure instead of
        // returning false.
        const int32_t date = prefix == "D" || prefix == "DATE"             ? DT_DATE
                             : prefix == "TOD" || prefix == "TIME_OF_DAY"  ? DT_TIME_OF_DAY
                             : prefix == "DT" || prefix == "DATE_AND_TIME" ? DT_DATE_AND_TIME
                                                                           : -1;
        if (date >= 0) {
            ReadDateValue(std::string_view(s).substr(hash + 1), date, LitValue);
            DataType = TypeRef(date);
            return true;
        }
        // "T" is the short TIME prefix. An unrecognised prefix leaves s unchanged, so "16#FF"
        // reaches the base handling below.
        int32_t t = prefix == "T" ? DT_TIME : FindIECType(prefix);
        if (t >= 0) {
            typeIndex = t;
            s.erase(0, hash + 1);
        }
    }
    // DataType holds the raw type index until a branch sets a type reference, so a false return
    // leaves that index.
    DataType = typeIndex;

    // Real numbers: "1.5", "-0.25", "2.0E3", "REAL#1", "LREAL#1.5E-3".
    if (typeIndex == DT_REAL || typeIndex == DT_LREAL ||
        (typeIndex < 0 && s.find('#') == std::string::npos && s.find('.') != std::string::npos)) {
        double v = 0;
        if (!ReadReal(s, typeIndex < 0, v))
            return false;
        // LREAL keeps the 8 bytes of the double; anything else is rounded to float and range
        // checked after rounding.
        if (typeIndex == DT_LREAL) {
            if (!std::isfinite(v))
                throw ECompileError(msg::RealOutOfRange);
            std::memcpy(&LitValue.U64, &v, 8);
            DataType = TR_LREAL;
        } else {
            const float f = float(v);
            if (!std::isfinite(f))
                throw ECompileError(msg::RealOutOfRange);
            std::memcpy(&LitValue.U32, &f, 4);
            DataType = TR_REAL;
        }
        return true;
    }

    // 2./3. Duration.
    if (typeIndex == DT_TIME) {
        int64_t ms = 0;
        if (!ReadDuration(s, ms))
            return false;
        // Because the sum is saturated, any duration above 2147483647 ms throws; for example,
        // T#25D = 2160000000.
        if (ms > kMaxLiteral)
            throw ECompileError(msg::TimeOutOfRange);
        LitValue.S64 = ms;
        DataType = TR_TIME;
        return true;
    }

    // 4. Base prefix.
    int base = 10;
    // This searches again after a type prefix is erased, so "INT#16#FF" leaves "16#FF" here.
    hash = s.find('#');
    if (hash != std::string::npos) {
        std::string prefix = s.substr(0, hash);
        // A non-numeric prefix such as "FOO#1" throws here instead of returning false.
        if (!AllDigits(prefix))
            throw ECompileError(msg::InvalidLiteralPrefix);
        int64_t b = DigitValue(prefix);
        // Only bases 2, 10 and 16 exist, so "8#17" throws InvalidBase.
        if (b != 2 && b != 10 && b != 16)
            throw ECompileError(msg::InvalidBase);
        base = int(b);
        s.erase(0, hash + 1);
    }

    // 5. Booleans.
    if (s == "TRUE" || s == "FALSE") {
        // A typed boolean is allowed only as BOOL#; "INT#TRUE" throws.
        if (typeIndex >= 0 && typeIndex != DT_BOOL)
            throw ECompileError(msg::ErrorInExpression);
        LitValue.S64 = s == "TRUE" ? 1 : 0;
        DataType = TR_BOOL;
        return true;
    }

    // 6. Digit separators.
    if (s.find("__") != std::string::npos)
        return false;
    std::string digits;
    // Single underscores are dropped, except one at position 0, which remains and then fails the
    // digit checks.
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != '_' || i == 0)
            digits += s[i];

    // 7. Digits.
    int64_t value = 0;
    if (digits.empty())
        return false;
    // Only base 10 takes a sign; "16#-1" fails because '-' is not a hex digit.
    if (base == 10) {
        size_t i = 0;
        bool negative = false;
        if (digits[0] == '+' || digits[0] == '-') {
            negative = digits[0] == '-';
            i = 1;
        }
        if (!AllDigits(std::string_view(digits).substr(i)))
            return false;
        value = DigitValue(std::string_view(digits).substr(i));
        if (negative)
            value = -value;
    } else {
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            // A digit too large for its base, such as '2' in "2#102", returns false.
            if (d >= base)
                return false;
            value = value * base + d;
            if (value > kSaturate)
                value = kSaturate;
        }
    }

    // 8. Range.
    if (value < kMinLiteral || value > kMaxLiteral)
        return false;

    // 9. Type.
    LitValue.S64 = value;
    // Untyped integers get TR_SLITERAL; typed ones get the reference of their prefix type.
    DataType = typeIndex >= 0 ? TypeRef(typeIndex) : TR_SLITERAL;
    return true;
}

void LiteralRest(TCompileContext& C, std::string& Text, std::string& Line) {
    // A lone sign followed by a digit is joined with the next element read from Line, so "-5"
    // becomes one literal.
    if ((Text == "-" || Text == "+") && !Line.empty() && IsDigit(Line[0])) {
        Text += GetNextElementX(C, Line, "#");
        return;
    }
    const size_t hash = Text.find('#');
    if (hash == std::string::npos)
        return;
    const std::string prefix = UpperCase(std::string_view(Text).substr(0, hash));
    // Only date and time-of-day prefixes need completing; every other Text is returned unchanged.
    if (prefix != "D" && prefix != "DATE" && prefix != "TOD" && prefix != "TIME_OF_DAY" && prefix != "DT" &&
        prefix != "DATE_AND_TIME")
        return;
    size_t n = 0;
    // This takes the run of digits, ':', '.' and '-' used by the date forms, stopping at the first
    // other character such as a space or ';'.
    while (n < Line.size() && (IsDigit(Line[n]) || Line[n] == ':' || Line[n] == '.' || Line[n] == '-'))
        ++n;
    Text += Line.substr(0, n);
    Line.erase(0, n);
    // ACHINDEX advances by the characters moved, keeping it in step with Line.
    C.ACHINDEX += int32_t(n);
}

bool GetDirectAdr(std::string_view Src, int32_t& ByteAdr, uint8_t& BitAdr, int16_t& DataSize,
                  int32_t& DataType, int32_t& AdrType) {
    std::string s = UpperCase(Src);
    if (s.size() < 2)
        return false;
    int32_t base;
    switch (s[0]) {
    case 'I':
        base = FIRSTE;
        break;
    case 'Q':
        base = FIRSTA;
        break;
    case 'M':
        base = FIRSTM;
        break;
    default:
        return false;
    }
    // Each area is 16 bytes long, counted from its base.
    constexpr int32_t kAreaBytes = 16;
    char sizeChar = s[1];
    // A digit right after the area letter means a bit address without 'X', as in "I5".
    std::string_view rest = std::string_view(s).substr(IsDigit(sizeChar) ? 1 : 2);

    if (IsDigit(sizeChar) || sizeChar == 'X') {
        size_t dot = rest.find('.');
        int64_t byte, bit;
        if (dot == std::string_view::npos) {
            if (!AllDigits(rest))
                return false;
            // Without '.' the number counts bits: IX13 gives byte 1, bit 5.
            int64_t n = DigitValue(rest);
            byte = n / 8;
            bit = n % 8;
        } else {
            std::string_view b = rest.substr(0, dot), x = rest.substr(dot + 1);
            if (!AllDigits(b) || !AllDigits(x))
                return false;
            byte = DigitValue(b);
            bit = DigitValue(x);
        }
        // Bytes 0..15 and bits 0..7 are accepted; IX127 is byte 15, bit 7, while IX128 fails.
        if (byte >= kAreaBytes || bit > 7)
            return false;
        ByteAdr = base + int32_t(byte);
        BitAdr = uint8_t(bit);
        DataSize = 1;
        DataType = AdrType = TypeRef(DT_BOOL);
        return true;
    }

    int32_t bytes, type;
    switch (sizeChar) {
    case 'B':
        bytes = 1;
        type = DT_BYTE;
        break;
    case 'W':
        bytes = 2;
        type = DT_WORD;
        break;
    case 'D':
        bytes = 4;
        type = DT_DWORD;
        break;
    case 'L':
        bytes = 8;
        type = DT_LWORD;
        break;
    default:
        return false;
    }
    if (!AllDigits(rest))
        return false;
    int64_t byte = DigitValue(rest);
    // The whole value must fit inside the area: MW14 is accepted and MW15 is not; ML8 is accepted
    // and ML9 is not.
    if (byte > kAreaBytes - bytes)
        return false;
    ByteAdr = base + int32_t(byte);
    DataSize = int16_t(bytes * 8);
    DataType = AdrType = TypeRef(type);
    return true;
}

bool IsTypeConvFunc(std::string_view Src, int32_t& InType, int32_t& OutType) {
    std::string s = UpperCase(Src);
    // The split is at the first "_TO_", so "DATE_AND_TIME_TO_DATE" gives "DATE_AND_TIME" and
    // "DATE".
    size_t to = s.find("_TO_");
    if (to == std::string::npos)
        return false;
    int32_t a = FindIECType(std::string_view(s).substr(0, to));
    int32_t b = FindIECType(std::string_view(s).substr(to + 4));
    if (a < 0 || b < 0)
        return false;
    // Pairs without a date type pass unchecked; an unsupported date pair such as INT_TO_DATE
    // throws instead of returning false.
    const bool date = InSet(kDateTypes, a) || InSet(kDateTypes, b);
    if (date && !((a == DT_DATE_AND_TIME && (b == DT_DATE || b == DT_TIME_OF_DAY)) ||
                  (a == DT_TIME && b == DT_TIME_OF_DAY) || (a == DT_TIME_OF_DAY && b == DT_TIME)))
        throw ECompileError(msg::DateConversionNotSupported);
    InType = a;
    OutType = b;
    return true;
}

} // namespace korvo
