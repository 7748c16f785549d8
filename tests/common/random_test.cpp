/*
 * Checks the random helpers and DigitsOnly. RandomInt must stay inside its bounds. RandomLetters
 * and RandomDigits must keep to the character set of their mode. A scripted list of draws is used
 * before any random ones, which lets other tests fix outcomes. Seeding first makes each run repeat
 * the same draws.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/random.h"
#include "common/text.h"

namespace razi {
namespace {

TEST(RandomTest, IntegersStayInTheirRange) {
  SeedRandom(7);
  std::set<std::int64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    std::int64_t v = RandomInt(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 6);
    seen.insert(v);
  }
  // In 2000 draws, all four values from 3 to 6 must appear.
  EXPECT_EQ(seen.size(), 4u);
  // A high bound of 0 means the largest 32-bit value; wide ranges are covered beyond 32767.
  bool above = false;
  // Draws with a high bound of 0 until one exceeds 32767, at most 100 times.
  for (int i = 0; i < 100 && !above; ++i) above = RandomInt(0, 0) > 32767;
  EXPECT_TRUE(above);
  EXPECT_EQ(RandomInt(5, 5), 5);
  // Bounds given in reverse order still yield a value between 1 and 9.
  std::int64_t swapped = RandomInt(9, 1);
  EXPECT_TRUE(swapped >= 1 && swapped <= 9);
}

TEST(RandomTest, LettersAndDigitsFollowTheirModes) {
  SeedRandom(11);
  struct Case {
    int mode;
    const char* allowed;
  };
  const Case letter_cases[] = {{0, "abcdefghijklmnopqrstuvwxyz"},
                               {1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                               {2, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"}};
  for (const Case& c : letter_cases) {
    std::string text = RandomLetters(400, c.mode);
    ASSERT_EQ(text.size(), 400u);
    EXPECT_EQ(text.find_first_not_of(c.allowed), std::string::npos) << c.mode;
  }
  // Mode 0 allows any digit, mode 1 odd digits and mode 5 even digits. In 400 digits, every
  // allowed one must appear.
  const Case digit_cases[] = {{0, "0123456789"}, {1, "13579"}, {5, "02468"}};
  for (const Case& c : digit_cases) {
    std::string text = RandomDigits(400, c.mode);
    std::set<char> seen(text.begin(), text.end());
    EXPECT_EQ(text.find_first_not_of(c.allowed), std::string::npos) << c.mode;
    EXPECT_EQ(seen.size(), std::string(c.allowed).size()) << "every allowed digit appears";
  }
}

TEST(RandomTest, ScriptedDrawsComeFirstAndAreClamped) {
  // Scripted values outside the range are clamped: 100 becomes 9 and -4 becomes 0.
  ScriptRandomDraws({2, 100, -4});
  EXPECT_EQ(RandomInt(0, 9), 2);
  EXPECT_EQ(RandomInt(0, 9), 9);
  EXPECT_EQ(RandomInt(0, 9), 0);
  ScriptRandomDraws({1, 2, 5});
  EXPECT_EQ(RandomDigits(3, 1), "139");
  // For letters, the scripted values are the character codes themselves.
  ScriptRandomDraws({'x', 'y', 'z'});
  EXPECT_EQ(RandomLetters(3, 0), "xyz");
}

TEST(DigitsOnlyTest, KeepsAsciiDigitsInOrder) {
  EXPECT_EQ(DigitsOnly("绑定12a34b56"), "123456");
  EXPECT_EQ(DigitsOnly("绑定"), "");
  EXPECT_EQ(DigitsOnly("１２3"), "3");  // full-width digits are not ASCII digits
}

}  // namespace
}  // namespace razi
