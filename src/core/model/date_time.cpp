// Calendar arithmetic (days from and to a civil date, after the well-known era algorithm) and
// the literal text of date and time-of-day values.
#include "model/date_time.h"

#include <cstdio>

namespace korvo {

namespace {

// Rounds toward minus infinity: FloorDiv(-1, 400) is -1 where -1 / 400 is 0. Years before year 0
// and days before the era start thus fall into the right 400-year era.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// "hh:mm:ss" with ".f", ".ff" or ".fff" when the milliseconds are not zero.
std::string ClockText(int64_t ms) {
    // Hours are not reduced modulo 24. For example, 45296500 ms gives h 12, m 34, s 56 and f 500,
    // shown as "12:34:56.5".
    const int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(h),
                          static_cast<long long>(m), static_cast<long long>(s));
    if (f != 0) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(f));
        // ".ddd" is four characters; trailing zeros are cut, and since f is not zero at least one
        // digit remains. For example, ".500" becomes ".5".
        int len = 4;
        while (frac[len - 1] == '0')
            --len;
        frac[len] = '\0';
        std::snprintf(buf + n, sizeof buf - size_t(n), "%s", frac);
    }
    return buf;
}

std::string CivilText(int64_t days) {
    const TCivilDate d = CivilFromDays(days);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

} // namespace

int64_t DaysFromCivil(const TCivilDate& d) {
    // The year is counted from March, so the leap day ends it, and January and February belong to
    // the year before. For example, 1970-01-01 gives y 1969, era 4, yoe 369, mp 10, doy 306 and
    // doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const int64_t y = int64_t(d.year) - (d.month <= 2 ? 1 : 0);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;                         // 0..399
    const int64_t mp = (d.month + 9) % 12;                     // March is 0
    const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;        // 0..365
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy; // 0..146096
    return era * 146097 + doe - 719468;
}

TCivilDate CivilFromDays(int64_t days) {
    // Adding 719468 moves day 0 to 0000-03-01, the start of an era, which undoes the shift of
    // DaysFromCivil.
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    TCivilDate r;
    r.day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    r.month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    r.year = int32_t(yoe + era * 400 + (r.month <= 2 ? 1 : 0));
    return r;
}

int32_t DaysInMonth(int32_t year, int32_t month) {
    static constexpr int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // Gregorian rule: every fourth year, except centuries not divisible by 400. A month outside 1
    // to 12 gave 0 above.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::string DateLiteralText(int64_t days) {
    return "D#" + CivilText(days);
}

std::string TimeOfDayLiteralText(int64_t ms) {
    return "TOD#" + ClockText(ms);
}

std::string DateAndTimeLiteralText(int64_t ms) {
    // Any bit pattern of the memory shows without overflow.
    int64_t days = ms / MS_PER_DAY, rest = ms % MS_PER_DAY;
    if (rest < 0) {
        rest += MS_PER_DAY;
        --days;
    }
    return "DT#" + CivilText(days) + "-" + ClockText(rest);
}

} // namespace korvo
