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

TEST(RenderTest, ColourOnlyOnATerminalWithoutNoColor) {
  struct Case {
    bool terminal;
    const char* no_color;
    bool colour;
  };
  const Case cases[] = {
      {true, nullptr, true}, {true, "", true},     {true, "1", false},
      {false, nullptr, false}, {false, "", false}, {false, "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleColour(c.terminal, c.no_color), c.colour)
        << c.terminal << " " << (c.no_color == nullptr ? "unset" : c.no_color);
  }
  EXPECT_EQ(Paint(true, "\033[1m"), "\033[1m");
  EXPECT_EQ(Paint(false, "\033[1m"), "");
}

}  // namespace
}  // namespace razi::sim
