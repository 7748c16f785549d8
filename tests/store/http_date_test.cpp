/*
 * Checks ParseHttpDate against the accepted date forms and malformed text, and checks that
 * CivilFromEpoch and EpochFromCivil convert both ways. The conversions are tested at the extremes
 * of the seconds range, one second before the epoch, and across leap days and a year end.
 */
#include <gtest/gtest.h>

#include "store/http_date.h"

#include <cstdint>
#include <limits>

namespace razi {
namespace {

TEST(HttpDateTest, TheThreeFormsOfOneInstantAgree) {
  const std::int64_t instant = 784111777;  // 1994-11-06 08:49:37 UTC
  // The first three forms are the fixed form, the older form with a full weekday and a two-digit
  // year, and the C asctime form with a space-padded day. A leading space, a lowercase weekday and
  // month, and a one-digit day are accepted too.
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", " Sun, 06 Nov 1994 08:49:37 GMT",
                           "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                           "sun, 6 nov 1994 08:49:37 GMT"}) {
    EXPECT_EQ(ParseHttpDate(text), instant) << text;
  }
  // The two-digit year 24 is read as 2024.
  EXPECT_EQ(ParseHttpDate("Thursday, 01-Feb-24 23:59:59 GMT"),
            EpochFromCivil({2024, 2, 1, 23, 59, 59}));
}

TEST(HttpDateTest, MalformedDatesAreRejected) {
  // Rejects a missing zone, an impossible day, an unknown month, a one-digit hour, hour 24, and a
  // two-digit year in the fixed form.
  for (const char* text :
       {"", "yesterday", "Sun, 06 Nov 1994 08:49:37", "Sun, 31 Feb 2024 08:49:37 GMT",
        "Sun, 06 Nvm 1994 08:49:37 GMT", "Sun, 06 Nov 1994 8:49:37 GMT",
        "Sun, 06 Nov 1994 24:00:00 GMT", "Sun, 06 Nov 94 08:49:37 GMT"}) {
    EXPECT_EQ(ParseHttpDate(text), std::nullopt) << text;
  }
}

TEST(HttpDateTest, TheEndsOfTheSecondsRangeGiveATime) {
  // The years of these instants are beyond int: they are held at its ends; the time of day and
  // the weekday are still right.
  const CivilTime lowest = CivilFromEpoch(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(lowest.year, std::numeric_limits<int>::min());
  EXPECT_EQ(lowest.hour, 8);
  EXPECT_EQ(lowest.minute, 29);
  EXPECT_EQ(lowest.second, 52);
  EXPECT_EQ(lowest.weekday, 0);
  const CivilTime highest = CivilFromEpoch(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(highest.year, std::numeric_limits<int>::max());
  EXPECT_EQ(highest.hour, 15);
  EXPECT_EQ(highest.minute, 30);
  EXPECT_EQ(highest.second, 7);
  EXPECT_EQ(highest.weekday, 0);
  // One second before the epoch.
  EXPECT_EQ(CivilFromEpoch(-1), (CivilTime{1969, 12, 31, 23, 59, 59, 3}));
}

TEST(HttpDateTest, CivilTimeRoundTripsAcrossBoundaries) {
  struct Case {
    CivilTime civil;
    int weekday;
  };
  // Weekdays count from Sunday as 0, so the epoch day, a Thursday, is 4.
  const Case cases[] = {
      {{1970, 1, 1, 0, 0, 0}, 4},   {{2024, 2, 29, 23, 59, 59}, 4}, {{2024, 12, 31, 16, 0, 0}, 2},
      {{2000, 3, 1, 12, 30, 5}, 3}, {{2100, 2, 28, 1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    CivilTime back = CivilFromEpoch(EpochFromCivil(c.civil));
    EXPECT_EQ(back.weekday, c.weekday) << c.civil.year;
    // Clearing the weekday makes the comparison cover only the date and time fields.
    back.weekday = 0;
    EXPECT_EQ(back, c.civil) << c.civil.year << "-" << c.civil.month << "-" << c.civil.day;
  }
  // Eight hours after 16:00 on New Year's Eve is the next year.
  CivilTime next = CivilFromEpoch(EpochFromCivil({2024, 12, 31, 16, 0, 0}) + 8 * 3600);
  // 16:00 plus 8 hours reaches 24:00, which rolls over into the first day of the next year.
  EXPECT_EQ(next.year, 2025);
  EXPECT_EQ(next.month, 1);
  EXPECT_EQ(next.day, 1);
  EXPECT_EQ(next.hour, 0);
}

}  // namespace
}  // namespace razi
