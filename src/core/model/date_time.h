// Calendar arithmetic and the literal form of DATE, TIME_OF_DAY and DATE_AND_TIME values.
// The values are counts from 1970-01-01 00:00 on the proleptic Gregorian calendar:
//   DATE           days, signed 32 bits
//   TIME_OF_DAY    milliseconds since midnight, 0 .. 86,399,999, unsigned 32 bits
//   DATE_AND_TIME  milliseconds, signed 64 bits
// All three hold the years 0001 to 9999; a zeroed variable is 1970-01-01 (00:00).
#pragma once

#include <cstdint>
#include <string>

namespace korvo {

inline constexpr int64_t MS_PER_DAY = 86400000;
inline constexpr int64_t DATE_MIN_DAYS = -719162; // 0001-01-01
inline constexpr int64_t DATE_MAX_DAYS = 2932896; // 9999-12-31
inline constexpr int64_t DT_MIN_MS = DATE_MIN_DAYS * MS_PER_DAY;
inline constexpr int64_t DT_MAX_MS = (DATE_MAX_DAYS + 1) * MS_PER_DAY - 1;

struct TCivilDate {
    int32_t year = 1970;
    int32_t month = 1; // 1..12
    int32_t day = 1;   // 1..31
};

// Days since 1970-01-01 of a date (any year, month 1..12, day 1..31; not checked).
int64_t DaysFromCivil(const TCivilDate& d);
TCivilDate CivilFromDays(int64_t days);
int32_t DaysInMonth(int32_t year, int32_t month);

// The literal forms: "D#2024-01-15", "TOD#12:30:15", "TOD#08:00:00.5",
// "DT#2024-01-15-12:30:00". The shortest fraction of a second that reads back the same.
std::string DateLiteralText(int64_t days);
std::string TimeOfDayLiteralText(int64_t ms);
std::string DateAndTimeLiteralText(int64_t ms);

} // namespace korvo
