// The clock's text for given moments.
#include "shell/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// timegm takes the fields as UTC whatever TZ says. tm counts years from 1900 and months from 0, so
// February 2024 goes in as 124 and 1.
std::time_t utc(int year, int month, int day, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return timegm(&t);
}

TEST(ClockText, DayWithoutLeadingZeroThenMonthYearTime) {
    // The expected texts hold UTC hours, so the zone is fixed and re-read before the first
    // conversion to local time.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        std::time_t when;
        const char* text;
    } cases[] = {
        {utc(2024, 2, 5, 9, 3, 7), "Mon 5 Feb 2024 09:03:07 \n"},
        {utc(2024, 2, 15, 9, 3, 7), "Thu 15 Feb 2024 09:03:07 \n"},
        {utc(2023, 12, 31, 23, 59, 59), "Sun 31 Dec 2023 23:59:59 \n"},
        {utc(2024, 10, 1, 0, 0, 0), "Tue 1 Oct 2024 00:00:00 \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dateAndTimeText(c.when), c.text);
}

}  // namespace
