// The dates written after "补签" and "月历", resolved against the current check-in day.
#include <gtest/gtest.h>

#include "checkin/checkin_dates.h"

namespace razi {
namespace {

// Each case gives today's date and a text. ParseDayArgument resolves the text against
// DayNumberOf(today), and DayText writes the result back without zero padding, so "2026-12-03"
// reads as 2026年12月3日. With today set to 2026-12-06, "7日" goes back to 2026年11月7日 while "12月7日"
// stays in December. "2月29日" without a year lands on 2024.
TEST(CheckInDatesTest, DaysWithAndWithoutYearOrMonth) {
  struct Case {
    int today_y, today_m, today_d;
    const char* text;
    const char* day;  // DayText, or nullptr: not a day
  };
  const Case cases[] = {
      {2026, 12, 6, "2026年12月3日", "2026年12月3日"},
      {2026, 12, 6, "12月3日", "2026年12月3日"},
      {2026, 12, 6, "12月3号", "2026年12月3日"},
      {2026, 12, 6, "12月3", "2026年12月3日"},
      {2026, 12, 6, "12-3", "2026年12月3日"},
      {2026, 12, 6, "12.3", "2026年12月3日"},
      {2026, 12, 6, "2026-12-03", "2026年12月3日"},
      {2026, 12, 6, "3日", "2026年12月3日"},
      {2026, 12, 6, "3", "2026年12月3日"},
      {2026, 12, 6, "7日", "2026年11月7日"},       // a day number after today: last month's
      {2026, 3, 5, "31日", "2026年1月31日"},       // February has no 31st
      {2026, 12, 6, "12月7日", "2026年12月7日"},   // tomorrow stays tomorrow
      {2027, 1, 1, "12月31日", "2026年12月31日"},  // over the year end
      {2027, 1, 1, "1月1日", "2027年1月1日"},
      {2026, 12, 6, "2月29日", "2024年2月29日"},
      {2026, 12, 6, "2026年2月29日", nullptr},
      {2026, 12, 6, "13月1日", nullptr},
      {2026, 12, 6, "12月32日", nullptr},
      {2026, 12, 6, "123", nullptr},
      {2026, 12, 6, "12月", nullptr},
      {2026, 12, 6, "26-12-3", nullptr},
      {2026, 12, 6, "12-3-", nullptr},
      {2026, 12, 6, "3日啊", nullptr},
      {2026, 12, 6, "", nullptr},
  };
  for (const Case& c : cases) {
    // today is passed as a day number, which is what the relative rules resolve against.
    const auto day = ParseDayArgument(c.text, DayNumberOf(c.today_y, c.today_m, c.today_d));
    if (c.day) {
      ASSERT_TRUE(day) << c.text;
      EXPECT_EQ(DayText(*day), c.day) << c.text;
    } else {
      EXPECT_FALSE(day) << c.text << " -> " << DayText(*day);
    }
  }
}

// With today at 2027-02-10, a month without a year goes to its latest occurrence not after
// February. So "2" stays in 2027 and "12月" goes back to 2026. A text carrying a day is not a
// month.
TEST(CheckInDatesTest, Months) {
  const DayNumber today = DayNumberOf(2027, 2, 10);
  struct Case {
    const char* text;
    int year, month;  // 0: not a month
  };
  const Case cases[] = {{"2", 2027, 2},           {"2月", 2027, 2},       {"12月", 2026, 12},
                        {"2026年12月", 2026, 12}, {"2026年12", 2026, 12}, {"2026-12", 2026, 12},
                        {"2026.7", 2026, 7},      {"13", 0, 0},           {"2026年13月", 0, 0},
                        {"12月3日", 0, 0},        {"26-12", 0, 0}};
  for (const Case& c : cases) {
    // month holds year and month fields only when the text is accepted.
    const auto month = ParseMonthArgument(c.text, today);
    if (c.year) {
      ASSERT_TRUE(month) << c.text;
      EXPECT_EQ(month->year, c.year) << c.text;
      EXPECT_EQ(month->month, c.month) << c.text;
    } else {
      EXPECT_FALSE(month) << c.text;
    }
  }
}

}  // namespace
}  // namespace razi
