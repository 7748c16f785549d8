#include <gtest/gtest.h>

#include <limits>

#include "common/number.h"

namespace razi {
namespace {

TEST(NumberTest, LeadingIntegers) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"288", 288},       {"", 0},
      {"abc", 0},         {"12abc", 12},
      {"12.9", 12},       {"-3.7", -3},
      {" 7", 7},          {"+5", 5},
      {"-", 0},           {"９", 0},
      {"9223372036854775807", kMax},          {"9223372036854775808", kMax},
      {"-9223372036854775808", kMin},         {"-99999999999999999999999", kMin},
      {"00000000000000000000000000042", 42},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLeadingInteger(c.text), c.value) << c.text;
}

TEST(NumberTest, SumsThatOverflowAreRefused) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(CheckedAdd(1, 2), 3);
  EXPECT_EQ(CheckedAdd(kMax, 1), std::nullopt);
  EXPECT_EQ(CheckedAdd(kMax, -1), kMax - 1);
  EXPECT_EQ(CheckedAdd(std::numeric_limits<std::int64_t>::min(), -1), std::nullopt);
}

}  // namespace
}  // namespace razi
