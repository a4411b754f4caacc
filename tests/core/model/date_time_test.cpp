// The calendar under DATE and DATE_AND_TIME values: day counts from and to civil dates over the
// whole range, month lengths with the leap-year rules, the literal texts.
#include "model/date_time.h"

#include <gtest/gtest.h>

using namespace korvo;

namespace {

TEST(DateTime, EveryDayOfTheRangeReadsBackAndFollowsTheDayBefore) {
    TCivilDate prev = CivilFromDays(DATE_MIN_DAYS - 1);
    for (int64_t days = DATE_MIN_DAYS; days <= DATE_MAX_DAYS; ++days) {
        const TCivilDate d = CivilFromDays(days);
        ASSERT_EQ(DaysFromCivil(d), days);
        // The next day of the calendar: the day after, or the first of the next month or year.
        const bool nextDay = d.year == prev.year && d.month == prev.month && d.day == prev.day + 1;
        const bool nextMonth = d.year == prev.year && d.month == prev.month + 1 && d.day == 1 &&
                               prev.day == DaysInMonth(prev.year, prev.month);
        const bool nextYear =
            d.year == prev.year + 1 && d.month == 1 && d.day == 1 && prev.month == 12 && prev.day == 31;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << d.year << "-" << d.month << "-" << d.day;
        prev = d;
    }
}

TEST(DateTime, AnchorsAndMonthLengths) {
    struct Anchor {
        TCivilDate date;
        int64_t days;
    };
    const Anchor anchors[] = {
        {{1970, 1, 1}, 0},      {{1969, 12, 31}, -1},       {{2000, 3, 1}, 11017},
        {{2024, 1, 15}, 19737}, {{1, 1, 1}, DATE_MIN_DAYS}, {{9999, 12, 31}, DATE_MAX_DAYS},
        {{2038, 1, 19}, 24855},
    };
    for (const auto& a : anchors)
        EXPECT_EQ(DaysFromCivil(a.date), a.days) << a.date.year << "-" << a.date.month << "-" << a.date.day;

    struct Month {
        int32_t year, month, days;
    };
    const Month months[] = {{2024, 2, 29}, {2023, 2, 28},  {1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28},
                            {2024, 4, 30}, {2024, 12, 31}, {2024, 0, 0},  {2024, 13, 0}};
    for (const auto& m : months)
        EXPECT_EQ(DaysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;
}

TEST(DateTime, LiteralTexts) {
    EXPECT_EQ(DateLiteralText(19737), "D#2024-01-15");
    EXPECT_EQ(DateLiteralText(DATE_MIN_DAYS), "D#0001-01-01");
    EXPECT_EQ(TimeOfDayLiteralText(0), "TOD#00:00:00");
    EXPECT_EQ(TimeOfDayLiteralText(45015000), "TOD#12:30:15");
    EXPECT_EQ(TimeOfDayLiteralText(28800500), "TOD#08:00:00.5");
    EXPECT_EQ(TimeOfDayLiteralText(28800050), "TOD#08:00:00.05");
    EXPECT_EQ(TimeOfDayLiteralText(28800123), "TOD#08:00:00.123");
    EXPECT_EQ(DateAndTimeLiteralText(1705321800000), "DT#2024-01-15-12:30:00");
    EXPECT_EQ(DateAndTimeLiteralText(-1), "DT#1969-12-31-23:59:59.999");
    EXPECT_EQ(DateAndTimeLiteralText(DT_MAX_MS), "DT#9999-12-31-23:59:59.999");
    EXPECT_EQ(DateAndTimeLiteralText(DT_MIN_MS), "DT#0001-01-01-00:00:00");
}

// A DATE_AND_TIME from outside (a plant, Modbus) may hold any bit pattern; it shows without
// overflow, with a time of day within the day.
TEST(DateTime, AnyDateAndTimeBitPatternShows) {
    const std::string lowest = DateAndTimeLiteralText(INT64_MIN), highest = DateAndTimeLiteralText(INT64_MAX);
    EXPECT_EQ(lowest.substr(lowest.size() - 13), "-16:47:04.192") << lowest;
    EXPECT_EQ(highest.substr(highest.size() - 13), "-07:12:55.807") << highest;
}

} // namespace
