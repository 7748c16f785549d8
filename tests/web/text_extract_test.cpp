#include "web/text_extract.h"

#include <gtest/gtest.h>

namespace razi::web {
namespace {

TEST(TextBetween, CutsBetweenMarkers) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;
    const char* expected;
  } cases[] = {
      {"abc\"x\"def", "c#引号", "#引号d", "x"},
      {"abcdef", "b", "e", "cd"},
      {"abcdef", "b", "c", ""},  // adjacent markers
      {"abcdef", "b", "z", ""},  // no right marker
      {"abcdef", "z", "e", ""},  // no left marker
      {"e-b-e", "b", "e", "-"},  // right marker searched after the left one
      {"地区北京-晴", "地区", "-", "北京"},
      {"aBcb-x", "b", "x", "-"},  // case-sensitive
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextBetween(c.text, c.left, c.right), c.expected) << c.text;
}

TEST(TextBetween, NeverMatchesInsideAChineseCharacter) {
  // The second byte of 乨 (81 64) is the letter d.
  EXPECT_EQ(TextBetween("a乨xb", "d", "b"), "");
  EXPECT_EQ(TextBetween("a乨xdyb", "d", "b"), "y");
  EXPECT_EQ(TextBetween("[乨d]", "[", "d"), "乨");
}

TEST(GbkFind, FindsOnlyOnCharacterBoundaries) {
  struct Case {
    std::string text, what;
    std::size_t from, expected;
  };
  const std::size_t npos = std::string_view::npos;
  const Case cases[] = {
      // The empty text is found at the first boundary at or after `from`, never inside "\x90\xD1".
      {"\x90\xD1", "", 0, 0},
      {"\x90\xD1", "", 1, 2},
      {"\x90\xD1", "", 2, 2},
      {"\x90\xD1", "", 3, npos},
      {"a\x90\xD1" "b", "", 2, 3},
      {"", "", 0, 0},
      // A needle that would start on a trail byte is not found there.
      {"\x90\xD1\xD1", "\xD1", 0, 2},
      {"\x90\xD1", "\xD1", 0, npos},
      {"ab", "b", 0, 1},
      {"ab", "b", 2, npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbkFind(c.text, c.what, c.from), c.expected) << c.from << " " << c.what.size();
  }
}

TEST(ChineseOnly, KeepsOnlyChineseCharacters) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"Hi你好，world啊!", "你好啊"},
      {"乨丂", "乨丂"},                  // GBK extension areas
      {"\xA1\xA1全角\xA3\xC1", "全角"},  // ideographic space and full-width A dropped as pairs
      {"ab\xB0", ""},                    // a lead byte in the last position
      {"\x80"
       "a",
       ""},
      {"\xB0\x41", "\xB0\x41"},  // lead 0xAA-0xFE with trail 0x40-0x7E
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChineseOnly(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace razi::web
