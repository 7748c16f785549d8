// Streak arithmetic on stored date-time texts.
#include <gtest/gtest.h>

#include "checkin/streak.h"

namespace razi {
namespace {

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return {y, mo, d, h, mi, s}; }

TEST(StreakTest, WholeDaysCountElapsedTimeAcrossMonthsAndYears) {
  struct Case {
    DateTime from, to;
    std::int64_t days;
  };
  const Case cases[] = {
      {At(2024, 9, 21, 23, 50), At(2024, 9, 23, 0, 10), 1},  // 24 h 20 min
      {At(2024, 9, 21, 8), At(2024, 9, 23, 7, 59, 59), 1},   // just under 48 h
      {At(2024, 9, 21, 8), At(2024, 9, 23, 8), 2},           // exactly 48 h
      {At(2024, 1, 31, 22), At(2024, 2, 1, 9), 0},           // month end
      {At(2024, 2, 28, 12), At(2024, 3, 1, 11), 1},          // leap February
      {At(2023, 2, 28, 12), At(2023, 3, 1, 11), 0},          // common February
      {At(2023, 12, 31, 23, 59, 59), At(2024, 1, 1), 0},     // year end
      {At(2023, 12, 30, 12), At(2024, 1, 2, 12), 3},
      {At(2024, 9, 23, 8), At(2024, 9, 21, 7), -2},  // a clock that went back
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeDaysBetween(c.from, c.to), c.days)
        << DateTimeText(c.from) << " -> " << DateTimeText(c.to);
  }
}

TEST(StreakTest, TheStreakGoesOnWithinTwoDaysAndStartsAgainAfter) {
  struct Case {
    std::optional<std::string_view> last;
    std::int64_t streak;
    DateTime now;
    std::int64_t next;
  };
  const Case cases[] = {
      {std::nullopt, 0, At(2024, 1, 1), 1},                  // first ever
      {"2023年12月31日23时59分59秒", 6, At(2024, 1, 1), 7},  // year end
      {"2024年1月31日22时", 2, At(2024, 2, 1, 9), 3},        // month end
      {"2024年1月1日", 4, At(2024, 1, 3), 1},                // a day missed
      {"2024年1月1日", 4, At(2024, 1, 2, 23, 59, 59), 5},
      {"昨天", 4, At(2024, 1, 2), 1},  // not a date-time text
      {"", 4, At(2024, 1, 2), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextStreak(c.last, c.streak, c.now), c.next) << c.last.value_or("(none)");
  }
}

}  // namespace
}  // namespace razi
