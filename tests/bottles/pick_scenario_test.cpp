// A group and a private session around the drift bottles, every reply compared byte for byte:
// picks with the storm and the recommended branch, the counters after each, the heat stars,
// likes, a comment, viewing, the comment listing and both leaderboards.
#include <gtest/gtest.h>

#include <algorithm>

#include "bottle_fixture.h"
#include "bottles/bottle_store.h"
#include "host/plugin.h"
#include "platform/platform.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

const std::string kStorm =
    "[uc=\\ud83d\\udca6]当前大海上风浪太大了，漂流瓶差一点就捡到了。请在试试！\r\n"
    "[uc=\\ud83d\\udc8e]指令：捡漂流瓶";

// The group pick reply of a bottle.
std::string PickText(const std::string& number, const std::string& picks_likes,
                     const std::string& stars, const std::string& author,
                     const std::string& nickname, const std::string& content,
                     const std::string& time) {
  return "[uc=\\ud83c\\udf0f]瓶子编号：" + number + "\r\n[uc=\\ud83c\\udf38]被捡/被赞：" +
         picks_likes + "\r\n[uc=\\ud83d\\udd25]本月热度：" + stars +
         "\r\n[uc=\\ud83d\\udc99]用户QQ：" + author + "\r\n[uc=\\u2764]用户昵称：" + nickname +
         "\r\n[uc=\\ud83d\\udc9f]瓶子内容：" + content + "\r\n[uc=\\ud83d\\udd52]扔出时间：" + time;
}

class PickScenarioTest : public BottleTest {
 protected:
  void SetUp() override {
    BottleTest::SetUp();
    Bind("s2", "111111", "小红");
    IniStore::WriteValue("用户设置信息.ini", "111111", "性别", "女");
    Publish("1000", "111111", "你好【换行】世界");
    Publish("1001", "222222", "第二个瓶子");
    IniStore::WriteValue("本月漂流瓶被捡次数.ini", "被捡次数", "1001", "19");
  }
};

TEST_F(PickScenarioTest, GroupSession) {
  // The storm: nothing is counted.
  ScriptRandomDraws({50, 1});
  EXPECT_EQ(Group("捡漂流瓶"), V{kStorm});
  EXPECT_EQ(Value("漂流瓶被捡次数.ini", "被捡次数", "1000"), "<none>");
  EXPECT_EQ(Value("用户使用次数.ini", "捡瓶子", "123456"), "<none>");

  // A normal pick of the second section (bottle 1000): the author's gender follows the nickname.
  ScriptRandomDraws({1, 1, 2});
  EXPECT_EQ(Group("捡 漂流瓶"), V{PickText("1000", "1/0", "★☆☆☆☆", "111111", "小红-女",
                                           "你好\r\n世界", "2024/9/20 08:30")});
  EXPECT_EQ(Value("漂流瓶被捡次数.ini", "被捡次数", "1000"), "1");
  EXPECT_EQ(Value("本月漂流瓶被捡次数.ini", "被捡次数", "1000"), "1");
  EXPECT_EQ(Value("用户使用次数.ini", "捡瓶子", "123456"), "1");
  EXPECT_EQ(Value("用户使用次数.ini", "瓶子被捡", "111111"), "1");
  EXPECT_EQ(Value("用户最新捡到.ini", "瓶子编号", "123456"), "1000");

  // Without recommended bottles the branch roll is ignored. Bottle 1001 reaches 20 monthly
  // picks: two stars. Its author has no nickname.
  ScriptRandomDraws({1, 10, 3});
  EXPECT_EQ(Group("捡漂流瓶"),
            V{PickText("1001", "1/0", "★★☆☆☆", "222222", "无", "第二个瓶子", "2024/9/20 08:30")});
  EXPECT_EQ(Value("用户使用次数.ini", "捡瓶子", "123456"), "2");
  EXPECT_EQ(Value("用户最新捡到.ini", "瓶子编号", "123456"), "1001");

  // A recommended copy on a branch roll of 9; it need not be published any more.
  Publish("1999", "111111", "推荐的瓶子", "2024年1月2日3时", "推荐漂流瓶数据.ini");
  ScriptRandomDraws({1, 9, 1});
  EXPECT_EQ(Group("捡漂流瓶"), V{PickText("1999", "1/0", "★☆☆☆☆", "111111", "小红-女", "推荐的瓶子",
                                          "2024/1/2 03:00")});
  EXPECT_EQ(Value("用户使用次数.ini", "瓶子被捡", "111111"), "2");
  EXPECT_EQ(Value("用户最新捡到.ini", "瓶子编号", "123456"), "1999");

  // A branch roll of 8 picks from the sea again.
  ScriptRandomDraws({49, 8, 2});
  Group("捡漂流瓶");
  EXPECT_EQ(Value("漂流瓶被捡次数.ini", "被捡次数", "1000"), "2");

  // Likes: the last picked bottle, then the same one again by number.
  EXPECT_EQ(Group("点赞"), V{"漂流瓶点赞成功！\r\n瓶子编号：[1000]\r\n当前点赞次数：1"});
  EXPECT_EQ(Group("点赞 1000"), V{"该瓶子你已经点赞过了，请换一个瓶子再来点赞吧！"});
  EXPECT_EQ(Group("点赞1999"), V{"请检查瓶子编号是否正确！\r\n例如：点赞 10093"});
  EXPECT_EQ(Value("用户点赞记录.ini", "点赞记录", "123456"), "1000#");
  EXPECT_EQ(Value("用户通知.ini", "通知内容", "111111"),
            "#2024/9/21 14:05->（小明）给你的漂流瓶（1000）点了一个赞！");

  // A comment with "#" and "*" in its text, beside an older comment and a malformed entry.
  IniStore::WriteValue("漂流瓶评论.ini", "评论内容", "1000",
                       "2024/9/20 10:00*111111*第一条#坏掉的记录#");
  EXPECT_EQ(Group("评论1000#好*看#呀"), V{"评论成功！\r\n指令：查看评论 1000"});
  EXPECT_EQ(Value("漂流瓶评论.ini", "评论内容", "1000"),
            "2024/9/21 14:05*123456*好看呀#2024/9/20 10:00*111111*第一条#坏掉的记录#");

  const std::string comments =
      "\r\n2024/9/21 14:05\r\n(小明）好看呀\r\n2024/9/20 10:00\r\n(小红）第一条\r\n坏掉的记录";
  EXPECT_EQ(Group("查看评论1000"), V{">>>评论内容<<<\r\n" + comments});
  EXPECT_EQ(Group("查看1000"),
            V{">>>查看漂流瓶<<<\r\n瓶子编号：1000\r\n被捡/被赞：2/1\r\n本月热度：★☆☆☆☆\r\n"
              "用户QQ：111111\r\n用户昵称：小红\r\n瓶子内容：你好\r\n世界\r\n"
              "扔出时间：2024/9/20 08:30"});

  // The next pick of 1000 shows the comments under the bottle.
  ScriptRandomDraws({1, 1, 2});
  EXPECT_EQ(Group("捡漂流瓶"), V{PickText("1000", "3/1", "★☆☆☆☆", "111111", "小红-女",
                                          "你好\r\n世界", "2024/9/20 08:30") +
                                 "\r\n>>>评论区域<<<\r\n" + comments});

  // Both boards. Bottle 1000 leads; 1001 and 1999 tie and keep their file order.
  EXPECT_EQ(Group("漂流瓶排行"), V{"====漂流瓶排行榜====\r\n\r\n"
                                   "No.1(小红)1000被捡：3\r\n———————————————\r\n"
                                   "No.2(无)1001被捡：1\r\n———————————————\r\n"
                                   "No.3(无)1999被捡：1\r\n———————————————\r\n"
                                   "\r\nps:以上是漂流瓶被捡数量排行榜！"});
  IniStore::WriteValue("签到总天数.ini", "签到总天数", "111111", "3");
  IniStore::WriteValue("签到总天数.ini", "签到总天数", "123456", "12");
  IniStore::WriteValue("签到总天数.ini", "签到总天数", "999999", "abc");
  EXPECT_EQ(Group("签到排行"), V{"====签到排行榜====\r\n\r\n"
                                 "No.1 小明 12天\r\n"
                                 "No.2 小红 3天\r\n"
                                 "No.3 无 0天\r\n"
                                 "\r\nps:以上是签到排行榜！"});
}

TEST_F(PickScenarioTest, PrivateSession) {
  // Slashes and spaces go before matching; no storm, no emoji, no gender, no comments.
  IniStore::WriteValue("漂流瓶评论.ini", "评论内容", "1000", "2024/9/20 10:00*111111*第一条#");
  ScriptRandomDraws({7, 2});
  EXPECT_EQ(Private("/捡 漂流瓶 "),
            V{"瓶子编号：1000\r\n被捡次数：7\r\n被赞次数：0\r\n本月热度：★☆☆☆☆\r\n"
              "用户QQ：111111\r\n用户昵称：小红\r\n瓶子内容：你好\r\n世界\r\n"
              "扔出时间：2024/9/20 08:30"});
  EXPECT_EQ(Value("本月漂流瓶被捡次数.ini", "被捡次数", "1000"), "7");
  EXPECT_EQ(Value("用户使用次数.ini", "瓶子被捡", "111111"), "1");
  EXPECT_EQ(Value("用户使用次数.ini", "捡瓶子", "123456"), "<none>");
  EXPECT_EQ(Value("用户最新捡到.ini", "瓶子编号", "123456"), "<none>");

  // The loop task: refused to anyone but the owner.
  EXPECT_EQ(Private("循环漂流瓶3"), V{"循环漂流瓶是主人专用的任务，你没有使用权限！"});
  EXPECT_EQ(Value("漂流瓶被捡次数.ini", "被捡次数", "1001"), "<none>");

  // The owner's three repetitions add 2 each to the bottles they show.
  IniStore::WriteValue("机器设置.ini", "主人QQ", "QQ", "123456");
  ScriptRandomDraws({3, 3, 2});
  V replies = Private("循环漂流瓶3");
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0].rfind("瓶子编号：1001\r\n被捡次数：2\r\n", 0), 0u);
  EXPECT_EQ(replies[1].rfind("瓶子编号：1001\r\n被捡次数：4\r\n", 0), 0u);
  EXPECT_EQ(replies[2].rfind("瓶子编号：1000\r\n被捡次数：9\r\n", 0), 0u);
  EXPECT_EQ(replies[3].rfind("漂流瓶任务已完成！耗时：", 0), 0u);
  EXPECT_TRUE(replies[3].ends_with(" 漂流瓶循环次数：3"));
  EXPECT_EQ(Value("本月漂流瓶被捡次数.ini", "被捡次数", "1001"), "23");
  EXPECT_EQ(Value("用户使用次数.ini", "瓶子被捡", "222222"), "2");
  std::vector<std::string> logs = LogLines();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "漂流瓶任务循环次数：2"), 1);

  // At most 100 repetitions, however large the count.
  for (const char* text : {"循环漂流瓶500", "循环漂流瓶99999999999999999999999"}) {
    replies = Private(text);
    ASSERT_EQ(replies.size(), 101u) << text;
    EXPECT_TRUE(replies.back().ends_with(" 漂流瓶循环次数：100")) << text;
  }
  // No number, or 0: one repetition.
  EXPECT_EQ(Private("循环漂流瓶").size(), 2u);
  EXPECT_EQ(Private("循环漂流瓶0").size(), 2u);
}

}  // namespace
}  // namespace razi::test
