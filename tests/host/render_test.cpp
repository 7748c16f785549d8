// razi-host's console rendering of the plugin's texts, and its script escapes.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "render.h"

namespace razi::sim {
namespace {

std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }
// UTF-8 bytes of characters that GBK cannot hold.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(RenderTest, CharacterTagsBecomeCharactersAndCrLfALineBreak) {
  const std::pair<std::string, std::string> cases[] = {
      {"[uc=\\u2764]好\r\n下一行", U8(u8"\u2764") + Utf8("好") + "\n" + Utf8("下一行")},
      {"[uc=\\ud83d\\udcac]msg", U8(u8"\U0001F4ACmsg")},
      {"[uc=\\uZZZZ]", "[uc=\\uZZZZ]"},  // not an escape: shown as it is
      {"[uc=\\u274c", "[uc=\\u274c"},    // no closing bracket
      {"a\rb\nc", "a\rb\nc"},
  };
  for (const auto& [gbk, shown] : cases) EXPECT_EQ(Readable(gbk), shown) << shown;
}

TEST(RenderTest, ScriptEscapes) {
  EXPECT_EQ(Unescape("a\\r\\nb\\\\n\\t"), "a\r\nb\\n\\t");
  EXPECT_EQ(Unescape("end\\"), "end\\");
}

}  // namespace
}  // namespace razi::sim
