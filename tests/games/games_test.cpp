// Meditation, the wooden fish and number guessing through the exports, with the random draws
// scripted and the waits recorded instead of waited.
#include <gtest/gtest.h>

#include "common/random.h"
#include "common/wait.h"
#include "games/delay_pumping.h"
#include "platform/platform.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

// Member "s1" is bound to 123456. Each Play sends one group message to "g1" and returns its reply
// texts.
class GamesTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    InProcessPluginTest::SetUp();
    Bind("s1", "123456");
    SetIni("用户使用提示.ini", "提示", "123456", "假");  // the one-time tip is not part of these
  }
  // The pictures of the send requests made by the last message.
  std::vector<std::string> pictures_;
  std::vector<std::string> Play(const std::string& text) {
    Host().GroupMessage("g1", "s1", text);
    // Takes every request of this message, so each Play sees only its own replies.
    auto requests = TakeRequests();
    pictures_.clear();
    // Field 4 of each code-34 send is recorded in order, so pictures_[i] belongs to the i-th text
    // that SentTexts returns.
    for (const auto& r : requests)
      if (r.code == 34) pictures_.push_back(r.fields.at(4));
    return SentTexts(requests);
  }
  std::string Picture(const std::string& name) const {
    const std::string sep(1, platform::kPathSeparator);
    // The expected path of a stock picture: the data folder in GBK, then 图片素材, then the name,
    // joined with the platform separator.
    return platform::Utf8ToGbk(DataDir().string()) + sep + "图片素材" + sep + name;
  }
};

TEST_F(GamesTest, MeditationRepliesAroundTheDrawnWait) {
  // What had been sent when the wait began.
  std::vector<std::string> sent_before_wait;
  // Recording the texts already sent at the moment of the wait shows that "开始打坐..." goes out
  // before the wait and "打坐完成" after it.
  ReplaceWait([&](std::int64_t ms) {
    waits_.push_back(ms);
    sent_before_wait = SentTexts(Host().Requests());
  });
  // The draw is in seconds: 37 becomes a wait of 37000 ms.
  ScriptRandomDraws({37});
  EXPECT_EQ(Play("打坐"), (std::vector<std::string>{"开始打坐...", "打坐完成"}));
  EXPECT_EQ(pictures_, std::vector<std::string>(2, Picture("打坐.gif")));
  EXPECT_EQ(waits_, std::vector<std::int64_t>{37000});
  EXPECT_EQ(sent_before_wait, std::vector<std::string>{"开始打坐..."});

  // Only the exact text "打坐" starts meditation, so waits_ still holds the single wait.
  for (const char* other : {"打坐吧", "开始打坐"}) EXPECT_TRUE(Play(other).empty()) << other;
  EXPECT_EQ(waits_.size(), 1u);
}

TEST_F(GamesTest, TheWoodenFishCountsStrikesAndMerit) {
  // Each draw is the merit of one strike: 7, then 3, giving totals of 1 strike and 7 merit, then 2
  // and 10.
  ScriptRandomDraws({7});
  EXPECT_EQ(Play("敲木鱼"),
            std::vector<std::string>{"成功敲一次木鱼！\r\n功德＋7\r\n累计敲击：1\r\n累计功德：7"});
  EXPECT_EQ(pictures_, std::vector<std::string>{Picture("敲木鱼.gif")});
  ScriptRandomDraws({3});
  // A leading space and a trailing "/" still match the command.
  EXPECT_EQ(Play(" 敲木鱼/"),
            std::vector<std::string>{"成功敲一次木鱼！\r\n功德＋3\r\n累计敲击：2\r\n累计功德：10"});
  EXPECT_EQ(Ini("敲木鱼数据.ini", "已敲次数", "123456"), "2");
  EXPECT_EQ(Ini("敲木鱼数据.ini", "功德", "123456"), "10");
}

TEST_F(GamesTest, NumberGuessing) {
  const std::string prompt = "请选择1-20的数字！\r\n例如：猜数字10";
  struct Case {
    const char* text;
    std::int64_t drawn;  // 0: no draw expected
    std::string reply;
    const char* balance_after;
  };
  // Missing, non-numeric, out-of-range (0, 21) or too-large numbers get the prompt, use no draw
  // and leave the balance at 100. "1a5" is read as 15. A right guess adds 20 (100 to 120 to 140);
  // a wrong one costs nothing.
  const Case cases[] = {
      {"猜数字", 0, prompt, "100"},
      {"猜数字abc", 0, prompt, "100"},
      {"猜数字0", 0, prompt, "100"},
      {"猜数字21", 0, prompt, "100"},
      {"猜数字99999999999999999999999", 0, prompt, "100"},
      {"猜数字 1a5", 15, "恭喜你猜对了：15\r\n奖励积分：20", "120"},
      {"猜数字1", 1, "恭喜你猜对了：1\r\n奖励积分：20", "140"},
      {"猜数字20", 3, "抱歉，本次正确的数字是：3", "140"},
  };
  SetIni("积分数据.ini", "积分数量", "123456", "100");
  for (const Case& c : cases) {
    // A draw the command must not use stays scripted and is cleared below.
    ScriptRandomDraws({c.drawn == 0 ? 99 : c.drawn});
    EXPECT_EQ(Play(c.text), std::vector<std::string>{c.reply}) << c.text;
    EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), c.balance_after) << c.text;
  }
  // With no draw scripted, "猜猜数字1" must not match the command at all.
  ScriptRandomDraws({});
  EXPECT_TRUE(Play("猜猜数字1").empty());
}

TEST_F(GamesTest, AWinAtTheTopOfTheRangeIsNotWrapped) {
  // 9223372036854775800 is 7 below the int64 maximum of 9223372036854775807, so adding the
  // 20-point reward would overflow. The balance is left unchanged and the reply says the limit is
  // reached.
  SetIni("积分数据.ini", "积分数量", "123456", "9223372036854775800");
  ScriptRandomDraws({5});
  EXPECT_EQ(Play("猜数字5"),
            std::vector<std::string>{"恭喜你猜对了：5\r\n你的积分已达上限，本次无法获得奖励"});
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "9223372036854775800");
}

TEST(DelayPumpingTest, UnitsAreMillisecondsSecondsMinutesHours) {
  std::vector<std::int64_t> waits;
  WaitFunction previous = ReplaceWait([&](std::int64_t ms) { waits.push_back(ms); });
  // Units 0 to 3 multiply by 1, 1000, 60000 and 3600000: 2 minutes is 120000 ms and 2 hours is
  // 7200000 ms. Unit 9 falls back to milliseconds.
  for (int unit : {0, 1, 2, 3, 9}) EXPECT_TRUE(DelayPumping(2, unit));
  // Restores the wait that was in place, so later tests are unaffected.
  ReplaceWait(previous);
  EXPECT_EQ(waits, (std::vector<std::int64_t>{2, 2000, 120000, 7200000, 2}));
}

}  // namespace
}  // namespace razi::test
