// The bottle commands through the plugin's exports on the substitute host, with the stores
// filled on disk as throwing and approval leave them, and the picks' draws scripted.
#include <gtest/gtest.h>

#include "common/random.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

class BottleExportsTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    InProcessPluginTest::SetUp();
    Bind("s1", "123456");
    SetIni("用户使用提示.ini", "提示", "123456", "假");  // the one-time usage tip was had
    SetIni("用户QQ取昵称.ini", "QQ取昵称", "123456", "小明");
    SetIni("用户QQ取昵称.ini", "QQ取昵称", "111111", "小红");
    SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "1");
    SetIni("漂流瓶数据.ini", "1000", "用户QQ", "111111");
    SetIni("漂流瓶数据.ini", "1000", "瓶子内容", "你好【换行】世界");
    SetIni("漂流瓶数据.ini", "1000", "扔出时间", "2024年9月20日8时30分");
  }
  V Say(const std::string& text) {
    Host().GroupMessage("g1", "s1", text);
    return SentTexts(TakeRequests());
  }
  V Whisper(const std::string& text) {
    Host().PrivateMessage("s1", text);
    V texts;
    for (const auto& r : TakeRequests())
      if (r.code == 52 && r.fields.size() > 3) texts.push_back(r.fields[3]);
    return texts;
  }
};

TEST_F(BottleExportsTest, GroupCommands) {
  // The bottle, no storm (1 of 1..50), the plain branch.
  ScriptRandomDraws({1, 1, 2});
  const V picked = Say("捡漂流瓶");
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].rfind("[uc=\\ud83c\\udf0f]瓶子编号：1000\r\n", 0), 0u);
  EXPECT_EQ(Ini("用户最新捡到.ini", "瓶子编号", "123456"), "1000");
  const std::string picks = "1";

  EXPECT_EQ(Say("点赞1000"), V{"漂流瓶点赞成功！\r\n瓶子编号：[1000]\r\n当前点赞次数：1"});
  EXPECT_EQ(Ini("用户点赞记录.ini", "点赞记录", "123456"), "1000#");
  EXPECT_EQ(Say("评论1000#好*看#"), V{"评论成功！\r\n指令：查看评论 1000"});
  EXPECT_TRUE(Ini("漂流瓶评论.ini", "评论内容", "1000").ends_with("*123456*好看#"));
  EXPECT_EQ(Say("查看 1000"), V{">>>查看漂流瓶<<<\r\n瓶子编号：1000\r\n被捡/被赞：" + picks +
                                "/1\r\n本月热度：★☆☆☆☆\r\n用户QQ：111111\r\n用户昵称：小红\r\n"
                                "瓶子内容：你好\r\n世界\r\n扔出时间：2024/9/20 08:30"});
  // The check-in board reads what the check-in wrote; "签到排行" itself checks nobody in.
  SetIni("签到总天数.ini", "签到总天数", "111111", "3");
  Say("签到");
  EXPECT_EQ(Say("签到排行"), V{"====签到排行榜====\r\n\r\nNo.1 小红 3天\r\nNo.2 小明 1天\r\n"
                               "\r\nps:以上是签到排行榜！"});
  EXPECT_EQ(Ini("签到总天数.ini", "签到总天数", "123456"), "1");
}

TEST_F(BottleExportsTest, PrivateCommands) {
  // A private pick raises the counters by a draw of 1 to 20; 20 picks reach the second star.
  ScriptRandomDraws({20, 1});
  const V picked = Whisper("捡 漂流瓶/");
  ASSERT_EQ(picked.size(), 1u);
  const std::string picks = "20";
  EXPECT_EQ(picked[0],
            "瓶子编号：1000\r\n被捡次数：20\r\n被赞次数：0\r\n本月热度：★★☆☆☆"
            "\r\n用户QQ：111111\r\n"
            "用户昵称：小红\r\n瓶子内容：你好\r\n世界\r\n扔出时间：2024/9/20 08:30");
  EXPECT_EQ(Ini("本月漂流瓶被捡次数.ini", "被捡次数", "1000"), picks);
  EXPECT_EQ(Ini("群发列表.ini", "好友列表", "s1"), "真");

  EXPECT_EQ(Whisper("循环漂流瓶2"), V{"循环漂流瓶是主人专用的任务，你没有使用权限！"});
  SetIni("机器设置.ini", "主人QQ", "QQ", "123456");
  const V looped = Whisper("循环 漂流瓶 2");
  ASSERT_EQ(looped.size(), 3u);
  EXPECT_TRUE(looped[2].ends_with(" 漂流瓶循环次数：2"));
  EXPECT_EQ(Ini("漂流瓶被捡次数.ini", "被捡次数", "1000"), std::to_string(std::stoi(picks) + 4));
}

}  // namespace
}  // namespace razi::test
