/*
 * Checks the text encoders against fixed inputs: script-style URL encoding in two modes, byte-wise
 * percent encoding, GBK and UTF-8 conversion, recoding between named charsets, and Base64. Narrow
 * literals holding Chinese are compared with UTF-8 escapes, so these expectations hold only if the
 * source's literals are GBK bytes.
 */
#include "web/encoding.h"

#include <gtest/gtest.h>

namespace razi::web {
namespace {

// Mode 0 leaves URL punctuation such as # ? = / ; & as it is, and mode 1 escapes it. Both modes
// keep -_.!~*'() and escape non-ASCII from its UTF-8 form, so the GBK 你 becomes %E4%BD%A0.
TEST(ScriptUrlEncode, EncodesLikeTheScriptFunctions) {
  struct Case {
    const char* text;
    int mode;
    const char* expected;
  } cases[] = {
      {"你好 a&b", 0, "%E4%BD%A0%E5%A5%BD%20a&b"},
      {"a b#c?d=e/f;g", 0, "a%20b#c?d=e/f;g"},
      {"a b#c?d=e/f;g", 1, "a%20b%23c%3Fd%3De%2Ff%3Bg"},
      {"-_.!~*'()", 1, "-_.!~*'()"},
      {"100%\"<>", 0, "100%25%22%3C%3E"},
      {"", 0, ""},
      {"€", 0, "%E2%82%AC"},  // GBK 0x80 on Windows
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScriptUrlEncode(c.text, c.mode), c.expected) << c.text << " mode " << c.mode;
}

// With keep_safe false even letters are escaped ('a' gives %61), and a space always becomes '+'.
// With keep_safe true, ~ and ! are still escaped. to_utf8 false escapes the GBK bytes unchanged.
// An embedded NUL is dropped, so "a\0b" gives "ab".
TEST(PercentEncode, EncodesEveryByteUnlessKeptSafe) {
  struct Case {
    std::string text;
    bool to_utf8, keep_safe;
    const char* expected;
  } cases[] = {
      {"a b", true, false, "%61+%62"},
      {"a b", true, true, "a+b"},
      {"A.z-_*'()~!", false, true, "A.z-_*'()%7E%21"},
      {"你", true, false, "%E4%BD%A0"},
      {"你", false, false, "%C4%E3"},  // GBK bytes
      {std::string("a\0b", 3), false, true, "ab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PercentEncode(c.text, c.to_utf8, c.keep_safe), c.expected) << c.text;
}

TEST(CharsetConversion, RoundTripsAndReplacesWhatGbkCannotHold) {
  EXPECT_EQ(Utf8ToGbk("\xE4\xBD\xA0\xE5\xA5\xBD"), "你好");
  EXPECT_EQ(GbkToUtf8("你好"), "\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_EQ(Utf8ToGbk(""), "");
  // One replacement character per character, not one per byte of its UTF-8 form.
  EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"
                      "b"),
            "a?b");
  // A byte-order mark at the start of an answer is not text.
  EXPECT_EQ(Utf8ToGbk("\xEF\xBB\xBF{\"a\":1}"), "{\"a\":1}");
}

// Both the defaults and empty names mean UTF-8 to GBK. Names match in any case. An unknown name
// gives an empty result. Writing UTF-8 adds a byte-order mark unless the fourth argument is 3.
TEST(StreamRecode, ConvertsBetweenNamedCharsets) {
  EXPECT_EQ(StreamRecode("\xE4\xBD\xA0"), "你");
  EXPECT_EQ(StreamRecode("\xE4\xBD\xA0", "", ""), "你");
  EXPECT_EQ(StreamRecode("你", "GBK", "UTF-8"), "\xEF\xBB\xBF\xE4\xBD\xA0");
  EXPECT_EQ(StreamRecode("你", "gbk", "utf-8", 3), "\xE4\xBD\xA0");
  EXPECT_EQ(StreamRecode("\xA7\x41", "big5", "GBK"), "你");
  EXPECT_EQ(StreamRecode("abc", "no-such-charset", "GBK"), "");
  // A byte-order mark opening UTF-8 input is not read as a character.
  EXPECT_EQ(StreamRecode("\xEF\xBB\xBF\xE4\xBD\xA0"), "你");
  // Even when converting UTF-8 to UTF-8, the incoming mark is dropped and, with 3, none is
  // written.
  EXPECT_EQ(StreamRecode("\xEF\xBB\xBF\xE4\xBD\xA0", "utf-8", "UTF-8", 3), "\xE4\xBD\xA0");
}

// Two input bytes leave one '=' of padding and one byte leaves two.
TEST(Base64Encode, PadsTheTail) {
  EXPECT_EQ(Base64Encode("user:pass"), "dXNlcjpwYXNz");
  EXPECT_EQ(Base64Encode("ab"), "YWI=");
  EXPECT_EQ(Base64Encode("a"), "YQ==");
  EXPECT_EQ(Base64Encode(""), "");
}

}  // namespace
}  // namespace razi::web
