// The points balance and the newbie gift, through the exports.
#include <gtest/gtest.h>

#include "checkin/points.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

// Expected reply to a successful claim; the [uc=...] markup is compared as literal text.
constexpr const char* kGiftReply =
    "[新手礼包]\r\n[uc=\\ud83c\\udf81]恭喜你领取了新手礼包奖励！\r\n[uc=\\u2764]获得积分*188";
constexpr const char* kAlreadyClaimed =
    "[新手礼包]\r\n你已经领取过新手礼包了，可以邀请你的小伙伴一起来玩哦！";

// Every test speaks as sender s1, bound to 123456.
class NewbieGiftTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Bind("s1", "123456");
  }
  // Sends one group message from s1 and returns only the texts of the requests taken after it.
  std::vector<std::string> Say(const std::string& text) {
    Host().GroupMessage("g1", "s1", text);
    return SentTexts(TakeRequests());
  }
};

TEST_F(NewbieGiftTest, TheGiftIsPaidOncePerUser) {
  EXPECT_EQ(Say("领取新手礼包"), std::vector<std::string>{kGiftReply});
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "188");
  EXPECT_EQ(Ini("用户设置信息.ini", "123456", "新手礼包领取"), "真");

  // A trailing space still matches the command, so this is refused as a repeat claim, and the
  // balance stays at 188.
  EXPECT_EQ(Say("领取新手礼包 "), std::vector<std::string>{kAlreadyClaimed});
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "188");
}

TEST_F(NewbieGiftTest, OnlyTheExactCommandClaims) {
  for (const char* text : {"领取新手礼包!", "请领取新手礼包", "领取新手"}) {
    EXPECT_TRUE(Say(text).empty()) << text;
  }
  EXPECT_EQ(Say(" 领取 新手礼包/"), std::vector<std::string>{kGiftReply});
}

TEST_F(NewbieGiftTest, TheGiftAddsToTheStoredBalance) {
  struct Case {
    const char* stored;
    const char* after;
  };
  // The 188 gift is added to the leading integer of the stored text: 12 + 188 = 200, "12.9" gives
  // 200, "abc" gives 188 and -200 + 188 = -12.
  const Case cases[] = {{"12", "200"}, {"12.9", "200"}, {"abc", "188"}, {"-200", "-12"}};
  int n = 0;
  for (const Case& c : cases) {
    // A fresh sender and number for each case, so the one-claim flag set by an earlier case does
    // not block this one.
    const std::string sender = "t" + std::to_string(++n);
    const std::string qq = std::to_string(200000 + n);
    Bind(sender, qq);
    SetIni("积分数据.ini", "积分数量", qq, c.stored);
    Host().GroupMessage("g1", sender, "领取新手礼包");
    EXPECT_EQ(Ini("积分数据.ini", "积分数量", qq), c.after) << c.stored;
  }
}

// 9223372036854775800 + 188 overflows int64, so the claim is refused. The balance is kept and the
// claimed flag is not written.
TEST_F(NewbieGiftTest, ABalanceThatWouldOverflowIsRefused) {
  SetIni("积分数据.ini", "积分数量", "123456", "9223372036854775800");
  auto replies = Say("领取新手礼包");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], "[新手礼包]\r\n你的积分已达上限，暂时无法领取新手礼包！");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "9223372036854775800");
  EXPECT_EQ(Ini("用户设置信息.ini", "123456", "新手礼包领取"), "<none>");
}

}  // namespace
}  // namespace razi::test
