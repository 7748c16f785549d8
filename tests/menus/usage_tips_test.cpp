// The one-time usage tip and the message counting of the chain's last handler.
#include <gtest/gtest.h>

#include "common/random.h"
#include "common/wait.h"
#include "games/delay_pumping.h"
#include "menus/usage_tips.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

using Texts = std::vector<std::string>;

// Binds the sender "s1" to the number 123456 before every test, so the tip mark and the daily
// counters below are keyed by that number and by the group "g1".
class UsageTipsTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    InProcessPluginTest::SetUp();
    Bind("s1", "123456");
  }
};

TEST_F(UsageTipsTest, TheFirstMessageGetsOneTipAfterTheWaitTheSecondNone) {
  // The next random draw is scripted to 4, which fixes which tip text the first message gets.
  ScriptRandomDraws({4});
  EXPECT_EQ(Say("s1", "随便说说"),
            Texts{"[uc=\\u2764]还可以对我发送：指令大全  （查看我的全部指令）"});
  // The tip goes out only after one recorded wait of 10000.
  EXPECT_EQ(waits_, std::vector<std::int64_t>{10000});
  // After the tip, the user's entry is stored as "假", and that mark is what keeps later messages
  // tip-free.
  EXPECT_EQ(Ini("用户使用提示.ini", "提示", "123456"), "假");

  // The second message gets no tip and adds no wait, but both messages are still counted by the
  // last handler.
  EXPECT_TRUE(Say("s1", "再说一句").empty());
  EXPECT_EQ(waits_.size(), 1u);
  EXPECT_EQ(Ini("当天数据删除.ini", "今日处理消息", "数量"), "2");
  EXPECT_EQ(Ini("机器设置.ini", "总处理消息", "数量"), "2");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日使用用户", "s1"), "真");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日使用群聊", "g1"), "真");
  EXPECT_EQ(Ini("群发列表.ini", "群聊列表", "g1"), "真");
}

TEST_F(UsageTipsTest, TheTipComesAfterTheCommandReplies) {
  SetIni("机器设置.ini", "菜单配置", "指令大全", "全部指令");
  std::vector<std::string> sent_before_wait;
  // The replaced wait records what was already sent when it ran, which proves the command's reply
  // goes out before the wait and the tip after it.
  ReplaceWait([&](std::int64_t) { sent_before_wait = SentTexts(Host().Requests()); });
  ScriptRandomDraws({22});
  EXPECT_EQ(Say("s1", "指令大全"),
            (Texts{"全部指令", "[uc=\\u2764]获得积分的方法可以通过【打卡签到】获得！"}));
  EXPECT_EQ(sent_before_wait, Texts{"全部指令"});
}

TEST_F(UsageTipsTest, AMarkedUserGetsNoTip) {
  // With the user already marked, neither a tip nor a wait happens.
  SetIni("用户使用提示.ini", "提示", "123456", "假");
  EXPECT_TRUE(Say("s1", "你好").empty());
  EXPECT_TRUE(waits_.empty());
}

TEST(RandomTipTest, TheFirstAndTheLastTipCanBeDrawn) {
  // Draws 1 and 22 give the first and the last tip, so both ends of the draw range map to a tip.
  ScriptRandomDraws({1, 22});
  EXPECT_EQ(RandomTip(),
            "还可以艾特我发送：（捡漂流瓶） 查看大海中正在漂流的瓶子，期待被你捡到哦！");
  EXPECT_EQ(RandomTip(), "获得积分的方法可以通过【打卡签到】获得！");
}

}  // namespace
}  // namespace razi::test
