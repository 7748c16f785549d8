// The daily superpower vote through the exports, against the fake web service.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/fake_web_service.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

using Texts = std::vector<std::string>;

// The fake service answers the clock at "/" and the power API. Members "a" and "b" are bound to
// 111 and 222 with the tip turned off, and only 111 has a nickname.
class SuperpowerVoteTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    InProcessPluginTest::SetUp();
    // The clock: 2023-11-21 14:05:30 in China time.
    web_.Answer(
        "/", {.status = 200, .body = "", .headers = {{"Date", "Tue, 21 Nov 2023 06:05:30 GMT"}}});
    AnswerPower(R"({"superpower":"会飞","sideeffect":"只能飞1米"})");
    // Set after the answers, so the plugin's first requests already find them.
    PointServicesAt(web_.BaseUrl());
    for (const auto& [sender, qq] : {std::pair{"a", "111"}, {"b", "222"}}) {
      Bind(sender, qq);
      SetIni("用户使用提示.ini", "提示", qq, "假");
    }
    // 222 has no nickname, so its comments show as "(无）".
    SetIni("用户QQ取昵称.ini", "QQ取昵称", "111", "小明");
  }
  void AnswerPower(const std::string& gbk_json) {
    // The test writes GBK, and the service body must be UTF-8.
    web_.AnswerText("/api/superpower/", platform::GbkToUtf8(gbk_json));
  }
  int PowerFetches() const {
    // Counts only power API requests, leaving out the clock requests to "/".
    int n = 0;
    for (const auto& r : web_.Requests())
      if (r.Path() == "/api/superpower/") ++n;
    return n;
  }
  // Builds the reply to a vote on the default power; presses and skips are the day's totals
  // including this vote.
  static std::string Voted(const char* choice, int presses, int skips) {
    return std::string(
               "#你会按下这个按钮吗？\r\n会飞\r\n\r\n#但是：\r\n只能飞1米\r\n\r\n***\r\n>"
               "你选择了[") +
           choice + "]\r\n>已有" + std::to_string(presses) + "人选择[按下]，" +
           std::to_string(skips) + "人选择[不按]";
  }

  FakeWebService web_;
};

TEST_F(SuperpowerVoteTest, TwoVotersAcrossADisableAndEnable) {
  EXPECT_EQ(Say("a", "选择按下"), Texts{Voted("按下", 1, 0)});
  EXPECT_EQ(Say("a", "选择按下"), Texts{"请不要重复选择，你今天已经选择了[按下]"});
  // Repeating the same choice and switching to the other choice get different refusals, and
  // neither changes the counts.
  EXPECT_EQ(Say("a", "选择不按"), Texts{"你今天已经选择了[按下]"});

  // The day's state is in the files: it survives the plugin being disabled and enabled.
  Host().Disable();
  IniStore::ResetCache();  // nothing kept in memory: what follows is read from the files
  Host().Enable();
  EXPECT_EQ(Say("b", "选择不按"), Texts{Voted("不按", 1, 1)});
  EXPECT_EQ(Say("b", "选择按下"), Texts{"你今天已经选择了[不按]"});
  EXPECT_EQ(Say("b", "选择不按"), Texts{"请不要重复选择，你今天已经选择了[不按]"});
  // The view without a vote leaves out the "你选择了" part and the blank line before it.
  EXPECT_EQ(Say("b", "看看今日超能力吧"),
            Texts{"#你会按下这个按钮吗？\r\n会飞\r\n#但是：\r\n只能飞1米\r\n\r\n>"
                  "已有1人选择按下，1人选择不按"});

  // A single fetch served the whole day, across the disable and enable.
  EXPECT_EQ(PowerFetches(), 1);
  // The day file keeps the power as "power#side effect" and each voter list as QQ numbers each
  // ending in '#'; per-member counts live in a separate file.
  EXPECT_EQ(Ini("当天数据删除.ini", "今日超能力", "获得超能力"), "会飞#只能飞1米");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日超能力", "按下用户"), "111#");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日超能力", "不按用户"), "222#");
  EXPECT_EQ(Ini("今日超能力数据.ini", "111", "按下次数"), "1");
  EXPECT_EQ(Ini("今日超能力数据.ini", "222", "不按次数"), "1");
}

TEST_F(SuperpowerVoteTest, ANumberInsideAnotherIsNoVote) {
  SetIni("当天数据删除.ini", "今日超能力", "获得超能力", "会飞#只能飞1米");
  // Both entries end in "111#", so a plain search for "111#" would find a vote that 111 never
  // cast; 111 must still be counted as new and appended.
  SetIni("当天数据删除.ini", "今日超能力", "按下用户", "1111#2111#");
  EXPECT_EQ(Say("a", "选择按下"), Texts{Voted("按下", 1, 0)});
  EXPECT_EQ(Ini("当天数据删除.ini", "今日超能力", "按下用户"), "1111#2111#111#");
}

TEST_F(SuperpowerVoteTest, ALongVoteListIsReadWhole) {
  std::string list;
  // 2000 entries of 7 bytes ("500000#") make 14000 bytes, and 111 sits at the very end.
  for (int i = 0; i < 2000; ++i) list += std::to_string(500000 + i) + "#";  // 14000 bytes
  SetIni("当天数据删除.ini", "今日超能力", "获得超能力", "会飞#只能飞1米");
  SetIni("当天数据删除.ini", "今日超能力", "按下用户", list + "111#");
  EXPECT_EQ(Say("a", "选择按下"), Texts{"请不要重复选择，你今天已经选择了[按下]"});
  EXPECT_EQ(Say("b", "选择按下").size(), 1u);
  // 222's vote is appended without cutting the long list.
  EXPECT_EQ(Ini("当天数据删除.ini", "今日超能力", "按下用户"), list + "111#222#");
}

TEST_F(SuperpowerVoteTest, AnAnswerWithNothingUsableStoresTheFailureEntry) {
  // Empty, non-JSON, a missing side effect and an unrelated object all count as no usable answer
  // and store "初始化失败#无".
  const char* answers[] = {"", "not json", R"({"superpower":"会飞"})", R"({"code":500})"};
  for (const char* answer : answers) {
    SetIni("当天数据删除.ini", "今日超能力", "获得超能力", "无");
    AnswerPower(answer);
    EXPECT_EQ(Say("a", "今日超能力"), Texts{"#你会按下这个按钮吗？\r\n初始化失败\r\n#"
                                            "但是：\r\n无\r\n\r\n>已有0人选择按下，0人选择不按"})
        << answer;
    EXPECT_EQ(Ini("当天数据删除.ini", "今日超能力", "获得超能力"), "初始化失败#无") << answer;
  }
  const int fetches = PowerFetches();
  Say("a", "今日超能力");
  EXPECT_EQ(PowerFetches(), fetches);  // asked once a day, also after a failure
}

TEST_F(SuperpowerVoteTest, SeparatorsInTheServiceTextsAreDropped) {
  // '#' and '*' separate stored entries, so both are removed from the service texts before
  // storing.
  AnswerPower(R"({"superpower":"会#飞","sideeffect":"只能*飞"})");
  Say("a", "今日超能力");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日超能力", "获得超能力"), "会飞#只能飞");
}

TEST_F(SuperpowerVoteTest, CommentsLoseTheirSeparatorsAndShowNewestFirst) {
  EXPECT_EQ(Say("a", "查看超能力评论"), Texts{"今日超能力还没有一个人评论呢！"});
  EXPECT_EQ(Say("a", "超能力评论 好#玩*的"), Texts{"今日超能力评论成功！\r\n指令：查看超能力评论"});
  // An entry is "time*QQ*text#". The clock is 06:05:30 GMT, which is 14:05 in China, and the
  // minute is written without a leading zero, giving "14:5".
  EXPECT_EQ(Ini("当天数据删除.ini", "今日超能力", "评论内容"), "14:5*111*好玩的#");
  Say("b", "超能力评论真不错");
  EXPECT_EQ(Say("a", "查看超能力评论"),
            Texts{">>>超能力评论<<<\r\n\r\n14:5\r\n(无）真不错\r\n14:5\r\n(小明）好玩的"});
}

TEST_F(SuperpowerVoteTest, OnlyTheTenNewestCommentsAreShown) {
  for (int i = 1; i <= 11; ++i) Say("a", "超能力评论c" + std::to_string(i));
  auto shown = Say("a", "查看超能力评论");
  ASSERT_EQ(shown.size(), 1u);
  // Newest first: c11 down to c2.
  EXPECT_EQ(shown[0].rfind(">>>超能力评论<<<\r\n\r\n14:5\r\n(小明）c11\r\n", 0), 0u);
  EXPECT_TRUE(shown[0].ends_with("(小明）c2"));
  int entries = 0;
  // Each shown comment starts its name line with "\r\n(", so counting those counts the entries.
  for (auto at = shown[0].find("\r\n("); at != std::string::npos;
       at = shown[0].find("\r\n(", at + 1))
    ++entries;
  EXPECT_EQ(entries, 10);
  // The oldest comment, c1, is only hidden: it is still stored.
  EXPECT_NE(Ini("当天数据删除.ini", "今日超能力", "评论内容").find("*c1#"), std::string::npos);
}

TEST_F(SuperpowerVoteTest, CommentLength) {
  const std::string refused = "评论内容不可过短或过长\r\n例如：超能力评论 这个超能力真不错呀";
  const std::string ok = "今日超能力评论成功！\r\n指令：查看超能力评论";
  struct Case {
    std::string text;
    std::string reply;
  };
  // An empty comment is refused, and so is one of only separators, which is empty once they are
  // dropped. 40 'x' or 20 Chinese characters pass; one more character of either kind is refused.
  const Case cases[] = {
      {"超能力评论", refused},
      {"超能力评论#*#", refused},
      {"超能力评论" + std::string(40, 'x'), ok},
      {"超能力评论" + std::string(41, 'x'), refused},
      {"超能力评论一二三四五六七八九十一二三四五六七八九十", ok},
      {"超能力评论一二三四五六七八九十一二三四五六七八九十x", refused},
  };
  for (const Case& c : cases) EXPECT_EQ(Say("a", c.text), Texts{c.reply}) << c.text;
}

TEST_F(SuperpowerVoteTest, TotalsCountDaysAcrossTheRollover) {
  Say("a", "选择按下");
  // The day rollover deletes the day file.
  std::filesystem::remove(DataDir() / PathFromGbk("当天数据删除.ini"));
  EXPECT_EQ(Say("a", "选择不按"), Texts{Voted("不按", 0, 1)});
  // Totals are kept per member outside the day file: two days, one press and one skip.
  EXPECT_EQ(Say("a", "超能力数据"), Texts{"参与天数：2\r\n按下次数：1\r\n不按次数：1"});
  EXPECT_EQ(PowerFetches(), 2);
}

}  // namespace
}  // namespace razi::test
