/*
 * Checks the long and short text of a moment, and the parsing of the long form back into a moment.
 */
#include "store/date_time_text.h"

#include <gtest/gtest.h>

namespace razi::test {
namespace {

struct TextCase {
  DateTime moment;
  const char* full;
  const char* short_form;
};

TEST(DateTimeTextTest, FormsAndReadsBack) {
  // Zero fields are dropped from the end of the long form, but a non-zero second keeps zero hours
  // and minutes. The short form pads the year to four digits and the hour and minute to two, but
  // leaves the month and day unpadded.
  const TextCase cases[] = {
      {{2024, 9, 21, 14, 5, 30}, "2024年9月21日14时5分30秒", "2024/9/21 14:05"},
      {{2024, 9, 21, 14, 5, 0}, "2024年9月21日14时5分", "2024/9/21 14:05"},
      {{2024, 9, 21, 14, 0, 0}, "2024年9月21日14时", "2024/9/21 14:00"},
      {{2024, 12, 1, 0, 0, 0}, "2024年12月1日", "2024/12/1 00:00"},
      {{2024, 1, 1, 0, 0, 7}, "2024年1月1日0时0分7秒", "2024/1/1 00:00"},
      {{2024, 1, 1, 0, 30, 0}, "2024年1月1日0时30分", "2024/1/1 00:30"},
      {{2024, 2, 29, 23, 59, 59}, "2024年2月29日23时59分59秒", "2024/2/29 23:59"},
      {{999, 3, 4, 9, 8, 0}, "999年3月4日9时8分", "0999/3/4 09:08"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.full);
    EXPECT_EQ(DateTimeText(c.moment), c.full);
    EXPECT_EQ(ShortTimeText(c.moment), c.short_form);
    EXPECT_EQ(ParseDateTimeText(c.full), c.moment);
  }
}

TEST(DateTimeTextTest, RefusesWhatIsNotAMoment) {
  // Rejects empty text, out-of-range fields, a leap day in a non-leap year, trailing text, minutes
  // given without an hour, the short form, and year zero or below.
  for (const char* text : {"", "2024年9月", "2024年9月21", "2024年13月1日", "2023年2月29日",
                           "2024年9月31日", "2024年9月21日24时", "2024年9月21日1时60分",
                           "2024年9月21日1时5分60秒", "2024年9月21日14时5分30秒x",
                           "2024年9月21日5分", "2024/9/21 14:05", "-1年1月1日", "0年1月1日"}) {
    EXPECT_FALSE(ParseDateTimeText(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace razi::test
