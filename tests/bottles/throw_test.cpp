// "扔漂流瓶" through the exports: the limits, the charge, the forbidden words and the numbering.
#include <regex>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "store/ini_document.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

// Binds "s1" to user 123456 so every message below comes from a bound member. Say sends each text
// to group "g1" and returns only the texts sent in reply; TakeRequests drains the queue, so one
// call never sees another call's replies.
class ThrowTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Bind("s1", "123456");
  }
  std::vector<std::string> Say(const std::string& text) {
    Host().GroupMessage("g1", "s1", text);
    return SentTexts(TakeRequests());
  }
  // The number the throw reply names, or empty when the reply is not a throw reply.
  static std::string ThrownNumber(const std::vector<std::string>& replies) {
    // rfind with position 0 is a prefix test. A throw that produced two or more replies also
    // counts as no throw reply here.
    if (replies.size() != 1 || replies[0].rfind("瓶子编号：【", 0) != 0) return {};
    const std::string& text = replies[0];
    // start is the byte length of the prefix, so the offsets below are byte offsets.
    const std::size_t start = std::string("瓶子编号：【").size();
    // If no "】" follows, find returns npos and substr takes the rest of the text.
    return text.substr(start, text.find("】", start) - start);
  }
};

// The whole refusal is compared, line breaks included, for every refused length below, whatever
// bound refused it.
constexpr const char* kLengthReply =
    "漂流瓶里面纸的内容上限最多99字最少5字！\r\n指令为：扔漂流瓶+内容或者图片带文字，如果携带图片，"
    "只支持一张图片+文字\r\n例如：扔漂流瓶 尽情享受每一天！";

TEST_F(ThrowTest, TheTextMustHoldEightToTwoHundredBytes) {
  // Raised so the daily limit cannot refuse any of the accepted cases below.
  SetIni("机器设置.ini", "瓶子配置", "限制扔瓶子次数", "100");
  struct Case {
    std::size_t bytes;
    bool accepted;
  };
  // Each bound is tried on both sides: 7 and 201 bytes are refused, 8 and 200 accepted. 0 is the
  // bare command.
  const Case cases[] = {{0, false}, {7, false}, {8, true}, {200, true}, {201, false}};
  for (const Case& c : cases) {
    // 'x' is one byte, so c.bytes is the byte length of the bottle text.
    const auto replies = Say("扔漂流瓶" + std::string(c.bytes, 'x'));
    if (c.accepted) {
      EXPECT_FALSE(ThrownNumber(replies).empty()) << c.bytes;
    } else {
      EXPECT_EQ(replies, std::vector<std::string>{kLengthReply}) << c.bytes;
    }
  }
  // Four Chinese characters are eight bytes.
  EXPECT_FALSE(ThrownNumber(Say("扔漂流瓶大海大海")).empty());
  // Three throws were accepted (8 bytes, 200 bytes, the four characters). The refused ones did not
  // advance the counter.
  EXPECT_EQ(Ini("漂流瓶数据.ini", "漂流瓶数量", "数量"), "3");
}

TEST_F(ThrowTest, TheDailyLimitIsConfigurableButTheReplyNamesThree) {
  SetIni("机器设置.ini", "瓶子配置", "限制扔瓶子次数", "5");
  // ASSERT stops at the first refused throw, so the sixth message is only checked after exactly
  // five passed.
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(ThrownNumber(Say("扔漂流瓶今天天气不错")).empty()) << i;
  EXPECT_EQ(Say("扔漂流瓶今天天气不错"), std::vector<std::string>{"每天只能扔3次瓶子哦！"});
  // The refused sixth throw is not counted, so both counters stay at the configured limit of 5.
  EXPECT_EQ(Ini("游戏限制次数.ini", "扔瓶子", "123456"), "5");
  EXPECT_EQ(Ini("用户使用次数.ini", "扔瓶子", "123456"), "5");
}

TEST_F(ThrowTest, TheChargeMayTakeTheWholeBalance) {
  // Charge 10 against a balance of exactly 10: an equal balance is enough, and it goes down to 0.
  SetIni("机器设置.ini", "瓶子配置", "扔瓶子消耗积分", "10");
  SetIni("积分数据.ini", "积分数量", "123456", "10");
  EXPECT_EQ(ThrownNumber(Say("扔漂流瓶今天天气不错")), "1000");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "0");
  EXPECT_EQ(Say("扔漂流瓶今天天气不错"),
            std::vector<std::string>{"你的积分不足【10】可以打卡签到获得积分！\r\n剩余积分：0"});
}

TEST_F(ThrowTest, AFreeThrowStillWritesTheBalance) {
  // With no charge set the throw still writes a balance entry of "0" rather than leaving it
  // absent.
  EXPECT_EQ(ThrownNumber(Say("扔漂流瓶今天天气不错")), "1000");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "0");
}

TEST_F(ThrowTest, ForbiddenWords) {
  SetIni("机器设置.ini", "瓶子配置", "限制扔瓶子次数", "100");
  // Empty words (a leading, doubled or trailing "#") are skipped instead of refusing everything.
  SetIni("机器设置.ini", "瓶子配置", "违禁词", "#坏词##“#");
  SetIni("机器设置.ini", "瓶子配置", "扔瓶子消耗积分", "10");
  const std::vector<std::string> refused{"包涵敏感内容，请重新上传！"};
  // The forbidden word is checked before the points.
  EXPECT_EQ(Say("扔漂流瓶这是坏词啊"), refused);
  EXPECT_EQ(Say("扔漂流瓶引号“也不行"), refused);
  SetIni("积分数据.ini", "积分数量", "123456", "100");
  // The two refused throws consumed no number, so the first accepted one is still 1000.
  EXPECT_EQ(ThrownNumber(Say("扔漂流瓶这是好词啊")), "1000");
  // "啊啊" holds the bytes of "“" across its two characters; that is no forbidden word.
  EXPECT_EQ(ThrownNumber(Say("扔漂流瓶啊啊啊啊")), "1001");
}

TEST_F(ThrowTest, ATakenNumberIsReplacedByARandomOne) {
  // Four lowercase letters followed by six odd digits.
  const std::regex random_number("[a-z]{4}[13579]{6}");
  // A published bottle already has 1000 (the counter was edited by hand).
  SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "0");
  SetIni("漂流瓶数据.ini", "1000", "瓶子内容", "早就在海里了");
  const std::string first = ThrownNumber(Say("扔漂流瓶今天天气不错"));
  EXPECT_TRUE(std::regex_match(first, random_number)) << first;
  // The bottle is queued under the random number, with its text unchanged.
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", first, "瓶子内容"), "今天天气不错");

  // A bottle still waiting for review keeps its number too.
  SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "5");
  SetIni("漂流瓶审核数据.ini", "1005", "用户QQ", "777777");
  SetIni("漂流瓶审核数据.ini", "1005", "瓶子内容", "还在等审核");
  const std::string second = ThrownNumber(Say("扔漂流瓶今天天气不错"));
  EXPECT_TRUE(std::regex_match(second, random_number)) << second;
  // The queued bottle already holding 1005 is left untouched.
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1005", "用户QQ"), "777777");
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1005", "瓶子内容"), "还在等审核");
}

TEST_F(ThrowTest, AShortPictureAddressIsNotKept) {
  EXPECT_EQ(ThrownNumber(Say("扔漂流瓶[pic=1,url=http://a]今天天气不错")), "1000");
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1000", "图片地址"), "<none>");
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1000", "瓶子内容"), "今天天气不错");
}

TEST_F(ThrowTest, BottleTextCannotChangeTheFileStructure) {
  // "\n" and "\r\n" each become one 【换行】 and the brackets around 1000 are dropped. No line of the
  // text can start a new section or set a key.
  const std::string text = "扔漂流瓶第一行\n[1000]\r\n用户QQ=1";
  EXPECT_EQ(ThrownNumber(Say(text)), "1000");
  const IniDocument queue =
      IniDocument::Parse(ReadFileBytes(DataDir() / PathFromGbk("漂流瓶审核数据.ini")));
  EXPECT_EQ(queue.SectionNames(), std::vector<std::string>{"1000"});
  EXPECT_EQ(queue.Value("1000", "瓶子内容", ""), "第一行【换行】1000【换行】用户QQ=1");
  // The author key still holds the sender's number, not the "1" written in the text.
  EXPECT_EQ(queue.Value("1000", "用户QQ", ""), "123456");
}

TEST_F(ThrowTest, ANumberTheStoreCannotHoldFailsTheThrowWithoutCharging) {
  SetIni("机器设置.ini", "瓶子配置", "扔瓶子消耗积分", "10");
  SetIni("积分数据.ini", "积分数量", "123456", "50");
  // A counter holding "]" gives a number the store cannot use as a section name.
  SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "7]");
  EXPECT_EQ(Say("扔漂流瓶今天天气不错"), std::vector<std::string>{"漂流瓶扔出失败，请稍后再试！"});
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "50");
  EXPECT_EQ(Ini("漂流瓶数据.ini", "漂流瓶数量", "数量"), "7]");
  EXPECT_FALSE(DataFileExists("漂流瓶审核数据.ini"));
  // The failed throw creates neither the queue file nor the limit file.
  EXPECT_FALSE(DataFileExists("游戏限制次数.ini"));
}

}  // namespace
}  // namespace razi::test
