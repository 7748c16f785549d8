// What a throw message leaves as the bottle text and picture address, and the GBK-aware search
// those rules rest on.
#include <gtest/gtest.h>

#include "bottles/bottle_text.h"
#include "bottles/throw_bottle.h"

namespace razi {
namespace {

TEST(ThrownContentTest, TextWithoutPicture) {
  struct Case {
    const char* cleaned;
    const char* text;
  };
  const Case cases[] = {
      {"扔漂流瓶尽情享受每一天！", "尽情享受每一天！"},
      {"扔漂流瓶", ""},
      {"扔漂流瓶a?b*c[d]e＊f", "abcdef"},
      {"扔漂流瓶第一行\r\n第二行", "第一行【换行】第二行"},
      // A lone line feed or carriage return is a line break too: a bottle text is one line.
      {"扔漂流瓶一\n二\r三", "一【换行】二【换行】三"},
      {"扔漂流瓶再扔漂流瓶", "再"},
      // "[" and "]" are the second bytes of 乕 and 昡: those characters stay whole.
      {"扔漂流瓶乕昡[x]", "乕昡x"},
  };
  for (const Case& c : cases) {
    const ThrownContent content = ThrownContentOf(c.cleaned, c.cleaned);
    EXPECT_EQ(content.text, c.text) << c.cleaned;
    EXPECT_EQ(content.picture_url, "") << c.cleaned;
  }
}

TEST(ThrownContentTest, TheFirstPictureIsTakenOut) {
  const std::string raw =
      "/扔漂流瓶 [pic=AB12,url=http://img.example/a.jpg]看 海?[pic=CD,url=http://x/b.jpg]";
  const ThrownContent content = ThrownContentOf("扔漂流瓶", raw);
  EXPECT_EQ(content.picture_url, "http://img.example/a.jpg");
  // Spaces, "?", "[" and "]" stay with a picture; only the first picture code goes.
  EXPECT_EQ(content.text, " 看 海?[pic=CD,url=http://x/b.jpg]");
}

TEST(ThrownContentTest, MissingPictureMarkersGiveAnEmptyAddress) {
  const ThrownContent content = ThrownContentOf("扔漂流瓶", "扔漂流瓶[pic=AB12]你好\r\n朋友");
  EXPECT_EQ(content.picture_url, "");
  // Without "url" the picture key is empty, so only the bare "[pic=" goes.
  EXPECT_EQ(content.text, "AB12]你好【换行】朋友");
}

TEST(BoundarySearchTest, MatchesStartOnlyWhereACharacterStarts) {
  // 乕 is 0x81 0x5B: its second byte is "[" but no "[" is in the text.
  EXPECT_FALSE(ContainsOnBoundary("乕", "["));
  EXPECT_TRUE(ContainsOnBoundary("a[", "["));
  // "海洋" must not be found across the boundary of two other characters.
  EXPECT_TRUE(ContainsOnBoundary("大海洋", "海洋"));
  EXPECT_FALSE(ContainsOnBoundary("abc", ""));
  EXPECT_EQ(ReplaceOnBoundary("乕[乕]", "[", "<"), "乕<乕]");
}

}  // namespace
}  // namespace razi
