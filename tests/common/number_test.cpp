/*
 * Checks the leading-integer parser and overflow-checked addition. Parsing skips a leading space,
 * reads an optional sign and ASCII digits, and stops at the first other character, so "12.9" gives
 * 12. When no digits are read it gives 0. It gives no value only when the digits overflow int64,
 * while long runs of leading zeros still fit.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/number.h"

namespace razi {
namespace {

TEST(NumberTest, LeadingIntegersConvertLikeStoredCounters) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"0", 0},
      {"42", 42},
      {"288", 288},
      {"abc", 0},
      {"", 0},
      {"12abc", 12},
      {"3.7", 3},
      {"12.9", 12},
      {"-3.7", -3},
      {"-5", -5},
      {"+5", 5},
      {" 8", 8},
      {"-", 0},
      {"９", 0},
      {"00000000000000000000000000042", 42},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseLeadingInteger(text), expected) << text;
}

// Refuses a sum that passes either int64 bound and returns it otherwise.
TEST(NumberTest, SumsThatOverflowAreRefused) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(CheckedAdd(1, 2), 3);
  EXPECT_EQ(CheckedAdd(kMax, 1), std::nullopt);
  EXPECT_EQ(CheckedAdd(kMax, -1), kMax - 1);
  EXPECT_EQ(CheckedAdd(std::numeric_limits<std::int64_t>::min(), -1), std::nullopt);
}

}  // namespace
}  // namespace razi
