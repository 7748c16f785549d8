// The bottle commands' refusals and edge cases, the private video commands and the boards'
// ranking rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "bottle_fixture.h"
#include "bottles/bottle_display.h"
#include "bottles/leaderboards.h"
#include "bottles/likes_and_comments.h"
#include "host/plugin.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

// Thresholds shown by the table: under 20 one star, from 20 two, 50 three, 100 four, 150 five;
// "abc" gets one star like 0, and -1 gets none.
TEST(HeatStarsTest, MonthlyPicksToStars) {
  const std::pair<const char*, const char*> cases[] = {
      {"-1", ""},       {"0", "★☆☆☆☆"},   {"19", "★☆☆☆☆"},  {"20", "★★☆☆☆"},
      {"49", "★★☆☆☆"},  {"50", "★★★☆☆"},  {"99", "★★★☆☆"},  {"100", "★★★★☆"},
      {"149", "★★★★☆"}, {"150", "★★★★★"}, {"abc", "★☆☆☆☆"},
  };
  for (const auto& [n, stars] : cases) EXPECT_EQ(HeatStars(n), stars) << n;
}

class BottleCommandsTest : public BottleTest {
 protected:
  void SetUp() override {
    BottleTest::SetUp();
    // Every test here starts with bottle 1000 published.
    Publish("1000", "111111", "你好");
  }
};

TEST_F(BottleCommandsTest, AnEmptySeaHasNothingToPick) {
  // Without the data file, and then with a count of 4 but no bottles, every pick answers with the
  // empty-sea reply.
  IniStore::DeleteFile("漂流瓶数据.ini");
  ScriptRandomDraws({1, 1, 1, 1});
  EXPECT_EQ(Group("捡漂流瓶"), V{"当前大海上还没有漂流瓶哦！"});
  EXPECT_EQ(Private("捡漂流瓶"), V{"当前大海上还没有漂流瓶哦！"});
  IniStore::WriteValue("漂流瓶数据.ini", "漂流瓶数量", "数量", "4");
  ScriptRandomDraws({1, 1, 1, 1});
  EXPECT_EQ(Group("捡漂流瓶"), V{"当前大海上还没有漂流瓶哦！"});
  IniStore::WriteValue("机器设置.ini", "主人QQ", "QQ", "123456");
  EXPECT_EQ(Private("循环漂流瓶5"), V{"当前大海上还没有漂流瓶哦！"});
  // Empty-sea picks leave the pick-count file uncreated.
  EXPECT_FALSE(std::filesystem::exists(File("漂流瓶被捡次数.ini")));
}

TEST_F(BottleCommandsTest, OnlyTheExactPickWordPicks) {
  // Extra text before or after the word, or a shortened word, gets no reply at all.
  for (const char* text : {"捡漂流瓶吧", "请捡漂流瓶", "捡漂流"}) {
    EXPECT_TRUE(Group(text).empty()) << text;
  }
  EXPECT_EQ(Group("扔许愿瓶 心想事成"), V{"由于功能资源调整，许愿瓶功能已下架！谢谢你的支持。"});
  EXPECT_EQ(Group("捡许愿瓶"), V{"由于功能资源调整，许愿瓶功能已下架！谢谢你的支持。"});
}

TEST_F(BottleCommandsTest, ThePictureFileIsAttachedWhenItExists) {
  const std::string folder = DataDir() + "漂流瓶内容图片";
  platform::MakeDirectory(folder);
  const std::string picture = folder + platform::kPathSeparator + "编号1000.jpg";
  platform::WriteFileAtomic(picture, "JPEG");
  // The pick and the view both concern bottle 1000 here, so each attaches the same picture path.
  ScriptRandomDraws({1, 1, 2});
  Group("捡漂流瓶");
  Group("查看1000");
  std::vector<std::string> pictures;
  // Field 4 of each host request with code 34 is collected; one per command is expected.
  for (const auto& r : host_.Requests())
    if (r.code == 34) pictures.push_back(r.fields.at(4));
  EXPECT_EQ(pictures, (V{picture, picture}));
}

// Each refusal is one reply and writes nothing.
TEST_F(BottleCommandsTest, Refusals) {
  const std::pair<const char*, const char*> cases[] = {
      {"点赞", "未找到这个瓶子信息！\r\n例如：点赞 10093"},
      {"点赞 9999", "请检查瓶子编号是否正确！\r\n例如：点赞 10093"},
      {"查看", "未找到这个瓶子信息！\r\n例如：查看 10093"},
      {"查看 123", "未找到这个瓶子信息！\r\n例如：查看 10093"},
      {"查看 9999", "请检查瓶子编号是否正确！\r\n例如：查看 10093"},
      {"评论 真不错", "未找到这个瓶子信息！\r\n例如：评论10093#真不错呀"},
      {"评论9999#真不错",
       "请检查瓶子编号是否正确！\r\n指令：评论＋编号＋#＋内容\r\n"
       "例如：评论10093#真不错呀"},
      {"评论1000#",
       "评论内容不可过短或过长\r\n指令：评论＋编号＋#＋内容\r\n"
       "例如：评论10093#真不错呀\r\n例如：评论 这个漂流瓶真不错呀"},
      {"评论1000#**##",
       "评论内容不可过短或过长\r\n指令：评论＋编号＋#＋内容\r\n"
       "例如：评论10093#真不错呀\r\n例如：评论 这个漂流瓶真不错呀"},
      {"查看评论", "未找到这个瓶子信息！\r\n例如：查看 10093"},
  };
  // An unknown number such as 9999 gets the check-the-number reply, and a comment made only of *
  // and # counts as too short like an empty one.
  for (const auto& [text, reply] : cases) EXPECT_EQ(Group(text), V{reply}) << text;
  // "查看" followed by words instead of a number is no command and gets no reply.
  EXPECT_TRUE(Group("查看超能力").empty());
  for (const char* file : {"漂流瓶点赞数量.ini", "用户点赞记录.ini", "漂流瓶评论.ini"}) {
    EXPECT_FALSE(std::filesystem::exists(File(file))) << file;
  }
}

TEST_F(BottleCommandsTest, CommentLengthAndTheLastPickedBottle) {
  // Records 1000 as the sender's last picked bottle, used when a comment names no number.
  IniStore::WriteValue("用户最新捡到.ini", "瓶子编号", "123456", "1000");
  const std::string forty(40, 'a');
  EXPECT_EQ(Group("评论" + forty), V{"评论成功！\r\n指令：查看评论 1000"});
  // Forty characters are accepted; forty-one get a single refusal and store nothing, as the next
  // check shows.
  EXPECT_EQ(Group("评论1000#" + forty + "b").size(), 1u);
  EXPECT_EQ(Value("漂流瓶评论.ini", "评论内容", "1000"), "2024/9/21 14:05*123456*" + forty + "#");
  // "评论" directly followed by "#": the last picked bottle, the "#" gone from the text.
  EXPECT_EQ(Group("评论#好"), V{"评论成功！\r\n指令：查看评论 1000"});
  // The newest comment goes in front of the older ones.
  EXPECT_EQ(Value("漂流瓶评论.ini", "评论内容", "1000").substr(0, 26),
            "2024/9/21 14:05*123456*好#");
  // Viewing the comments of a bottle without any; and "查看评论" is not the view command.
  EXPECT_EQ(Group("查看评论 4321"), V{">>>评论内容<<<\r\n无"});
}

TEST_F(BottleCommandsTest, TheListingShowsTheTenNewestAndSurvivesBrokenEntries) {
  std::string stored;
  for (int i = 11; i >= 1; --i)
    stored += "t" + std::to_string(i) + "*111111*c" + std::to_string(i) + "#";
  IniStore::WriteValue("漂流瓶评论.ini", "评论内容", "1000", stored);
  IniStore::WriteValue("用户QQ取昵称.ini", "QQ取昵称", "111111", "小红");
  std::string expected;
  for (int i = 11; i >= 2; --i) {
    expected += "\r\nt" + std::to_string(i) + "\r\n(小红）c" + std::to_string(i);
  }
  // Only the ten newest show, t11 to t2, each as its time line and then the sender's nickname in
  // brackets before the text.
  EXPECT_EQ(CommentListText("1000"), expected);

  IniStore::WriteValue("漂流瓶评论.ini", "评论内容", "1001", "a*b#x*y*z*w##t*123456*ok#");
  // An entry that is not three *-separated fields shows as one raw line, an empty entry as an
  // empty line, and the listing goes on past them.
  EXPECT_EQ(CommentListText("1001"), "\r\na*b\r\nx*y*z*w\r\n\r\nt\r\n(小明）ok");
}

// A like record longer than any single read still shows an old like.
TEST_F(BottleCommandsTest, TheLikeRecordIsReadWhole) {
  std::string record;
  while (record.size() < 12000) record += "12345678#";
  record += "1000#";
  IniStore::WriteValue("用户点赞记录.ini", "点赞记录", "123456", record);
  EXPECT_EQ(Group("点赞1000"), V{"该瓶子你已经点赞过了，请换一个瓶子再来点赞吧！"});
  Publish("1001", "111111", "第二个");
  EXPECT_EQ(Group("点赞1001"), V{"漂流瓶点赞成功！\r\n瓶子编号：[1001]\r\n当前点赞次数：1"});
  // A new like is appended to the end of the record.
  EXPECT_EQ(Value("用户点赞记录.ini", "点赞记录", "123456"), record + "1001#");
}

TEST_F(BottleCommandsTest, PrivateVideosAreDownloadedAndSent) {
  web_.AnswerText("/api/zzxjj.php", "MP4DATA");
  web_.AnswerText("/api/manzhan.php", "MP4DATA2");
  // The scripted draw of 17 names the saved file 发送视频17.mp4.
  ScriptRandomDraws({17});
  const std::size_t before = host_.Requests().size();
  // The command gives no text reply; the video goes out as a host request with code 53.
  EXPECT_TRUE(Private("/小姐姐 视频").empty());
  const V sent = Sent(before, 53);
  const std::string path = DataDir() + "视频处理发送" + platform::kPathSeparator + "发送视频17.mp4";
  EXPECT_EQ(sent, V{path});
  EXPECT_EQ(platform::ReadWholeFile(path), "MP4DATA");
  EXPECT_EQ(web_.Requests().back().target, "/api/zzxjj.php?type=video");

  // The host refuses the file: the sender hears why.
  host_.SetSendAnswer("数据异常");
  EXPECT_EQ(Private("漫展视频来一个"),
            V{"[uc=\\u274c]本次机器人发送视频消息失败！\r\n[uc=\\ud83d\\udcac]msg：数据异常"});
  EXPECT_EQ(web_.Requests().back().target, "/api/manzhan.php?type=video");
}

TEST_F(BottleCommandsTest, AVideoServiceWithoutAddressSendsTheFailureNotice) {
  // With 全部 cleared the video commands report the download failure and make no host request with
  // code 53.
  IniStore::WriteValue("机器设置.ini", "接口地址", "全部", "");
  for (const char* text : {"白丝视频", "黑丝视频"}) {
    const std::size_t before = host_.Requests().size();
    EXPECT_EQ(
        Private(text),
        V{"[uc=\\u274c]本次机器人发送视频消息失败！\r\n[uc=\\ud83d\\udcac]msg：视频下载失败"});
    EXPECT_TRUE(Sent(before, 53).empty());
  }
}

TEST_F(BottleCommandsTest, BoardsRankStablyAndCutTheirRows) {
  for (int i = 0; i < 12; ++i) {
    // i % 3 == 0 gives 5 to 2000, 2003, 2006 and 2009; the rest get i, so 2005 (i = 5) ties with
    // them.
    IniStore::WriteValue("漂流瓶被捡次数.ini", "被捡次数", std::to_string(2000 + i),
                         std::to_string(i % 3 == 0 ? 5 : i));
  }
  const auto ranked = RankEntries("漂流瓶被捡次数.ini", "被捡次数", 8);
  V numbers;
  for (const auto& [number, picks] : ranked) numbers.push_back(number);
  // 11, 10, 8, 7, then the fives in file order: 2000, 2003, 2005, 2006 (2009, ninth, is cut).
  EXPECT_EQ(numbers, (V{"2011", "2010", "2008", "2007", "2000", "2003", "2005", "2006"}));

  // "漂流瓶排行榜" is not the board command and gets no reply; "漂流瓶排行" is.
  EXPECT_EQ(Group("漂流瓶排行榜"), V{});
  IniStore::DeleteFile("漂流瓶被捡次数.ini");
  // With no pick-count file the board is only its heading and closing line; the sign-in board has
  // the same shape.
  EXPECT_EQ(Group("漂流瓶排行"),
            V{"====漂流瓶排行榜====\r\n\r\n\r\nps:以上是漂流瓶被捡数量排行榜！"});
  EXPECT_EQ(Group("签到排行"), V{"====签到排行榜====\r\n\r\n\r\nps:以上是签到排行榜！"});
}

}  // namespace
}  // namespace razi::test
