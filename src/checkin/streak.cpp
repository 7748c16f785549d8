/*
 * Decides whether a check-in continues the streak by counting whole days between two calendar
 * moments, each converted to seconds on one day count from 1970.
 */
#include "checkin/streak.h"

#include <limits>

namespace razi {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day last. For example, 1970-03-01 gives era 4, yoe
  // 370, doy 0 and doe 135139, and 584388 + 135139 - 719468 = 59.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t SecondsOf(const DateTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
             86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

std::int64_t WholeDaysBetween(const DateTime& from, const DateTime& to) {
  return (SecondsOf(to) - SecondsOf(from)) / 86400;  // integer division cuts toward zero
}

std::int64_t NextStreak(std::optional<std::string_view> last_check_in, std::int64_t streak,
                        const DateTime& now) {
  if (!last_check_in) return 1;
  std::optional<DateTime> last = ParseDateTimeText(*last_check_in);
  // Under two whole days continues the streak: a last check-in at 08:00 and now at 07:59 two days
  // later is 47h59m, which is 1 whole day.
  if (!last || WholeDaysBetween(*last, now) >= 2) return 1;
  // At the top of the range the streak stays there instead of wrapping.
  return streak == std::numeric_limits<std::int64_t>::max() ? streak : streak + 1;
}

}  // namespace razi
