// "举报漂流瓶": reports by members, refusals, and the bottle going back to review at the
// threshold with the owner and the author told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bottles/sea_fixture.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

constexpr const char* kThanks = "举报成功！\r\n瓶子编号：[1001]\r\n感谢你的反馈！";
constexpr const char* kMoved =
    "举报成功！\r\n瓶子编号：[1001]\r\n该漂流瓶已被移出大海，等待主人审核。";

// Bottle 1001 of 小红 (111111) is in the sea and recommended; 1002 of 小明 (123456) in the sea.
class ReportTest : public SeaTest {
 protected:
  void SetUp() override {
    SeaTest::SetUp();
    Publish("1001", "111111", "今天的海风很温柔", "2023年11月20日8时30分");
    Publish("1001", "111111", "今天的海风很温柔", "2023年11月20日8时30分", "推荐漂流瓶数据.ini");
    Publish("1002", "123456", "明天去看日出吧", "2023年11月20日9时0分");
    SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "3");
    SetIni("最新发布.ini", "最新发布编号", "111111", "1001");
  }
};

TEST_F(ReportTest, TheThirdReportSendsTheBottleBackToReviewAndTellsTheOwner) {
  EXPECT_EQ(Say("s1", "举报漂流瓶1001"), V{kThanks});
  EXPECT_EQ(Ini("漂流瓶举报记录.ini", "1001", "123456"), "真");
  // A member's second report of the same bottle counts nothing.
  EXPECT_EQ(Say("s1", "举报漂流瓶 1001"), V{"该瓶子你已经举报过了，请勿重复举报！"});
  // Without a number the report is for the bottle the member picked last.
  SetIni("用户最新捡到.ini", "瓶子编号", "222222", "1001");
  EXPECT_EQ(Say("s2", "举报漂流瓶"), V{kThanks});
  EXPECT_EQ(Sections("漂流瓶审核数据.ini"), V{});

  EXPECT_EQ(Say("s3", "/举报 漂流瓶 1001"), V{kMoved});
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1001", "用户QQ"), "111111");
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1001", "瓶子内容"), "今天的海风很温柔");
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1001", "扔出时间"), "2023年11月20日8时30分");
  EXPECT_EQ(Sections("漂流瓶数据.ini"), (V{"漂流瓶数量", "1002"}));
  EXPECT_EQ(Ini("漂流瓶数据.ini", "漂流瓶数量", "数量"), "3");
  EXPECT_EQ(Sections("推荐漂流瓶数据.ini"), V{});
  EXPECT_EQ(Ini("最新发布.ini", "最新发布编号", "111111"), "<none>");
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "900001"),
            "#2023/11/21 14:05->漂流瓶ID：1001被举报3次，已移回审核列表，请发送【审核列表】处理");
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "111111"),
            "#2023/11/21 14:05->漂流瓶ID：1001被举报，已移回审核中...");
  for (const char* reporter : {"123456", "222222", "333333"}) {
    EXPECT_EQ(Ini("漂流瓶举报记录.ini", "1001", reporter), "已审") << reporter;
  }
  // razi's record of the sending back, for the review page; gone once the bottle is decided.
  EXPECT_EQ(Ini("漂流瓶举报移回.ini", "1001", "举报次数"), "3");
  EXPECT_THAT(Ini("漂流瓶举报移回.ini", "1001", "移回时间"), ::testing::StartsWith("2023年11月21日14时5分"));

  // The owner sees it in the review list and approves it again; the earlier reporters cannot
  // send it back, three new ones would be needed.
  EXPECT_EQ(
      Say("boss", "审核列表"),
      V{"[uc=\\ud83d\\udca0\\ud83d\\udca0\\ud83d\\udca0]漂流瓶审核列表"
        "[uc=\\ud83d\\udca0\\ud83d\\udca0\\ud83d\\udca0]\r\n\r\n【1001】今天的海风很温柔\r\n"});
  EXPECT_EQ(Say("boss", "通过1001"), V{"编号：【1001】\r\n[uc=\\u2705]漂流瓶审核已通过！"});
  EXPECT_EQ(Sections("漂流瓶举报移回.ini"), V{});
  EXPECT_EQ(Say("s1", "举报漂流瓶1001"), V{"该瓶子你已经举报过了，请勿重复举报！"});
  EXPECT_EQ(Say("boss", "举报漂流瓶1001"), V{kThanks});
  EXPECT_EQ(Ini("漂流瓶数据.ini", "1001", "用户QQ"), "111111");
}

TEST_F(ReportTest, RefusalsChangeNothing) {
  struct Case {
    const char* sender;
    const char* text;
    const char* reply;
  };
  const Case cases[] = {
      {"s4", "举报漂流瓶1001", "不能举报自己的漂流瓶哦！"},
      {"s1", "举报漂流瓶9999", "请检查瓶子编号是否正确！\r\n例如：举报漂流瓶 10093"},
      {"s1", "举报漂流瓶漂流瓶数量", nullptr},  // not a number: not this command
      {"s1", "举报漂流瓶", "未找到这个瓶子信息！\r\n例如：举报漂流瓶 10093"},
  };
  for (const Case& c : cases) {
    const V replies = Say(c.sender, c.text);
    EXPECT_EQ(replies, c.reply ? V{c.reply} : V{}) << c.text;
  }
  // A bottle waiting for review is not in the sea.
  Queue("1005", "111111", "等待审核的瓶子", "2023年11月21日9时0分");
  EXPECT_EQ(Say("s1", "举报漂流瓶1005"), V{"请检查瓶子编号是否正确！\r\n例如：举报漂流瓶 10093"});
  EXPECT_FALSE(DataFileExists("漂流瓶举报记录.ini"));
  EXPECT_EQ(Sections("漂流瓶数据.ini"), (V{"漂流瓶数量", "1001", "1002"}));
}

TEST_F(ReportTest, TheThresholdIsASetting) {
  SetIni("附加设置.ini", "漂流瓶", "举报移出次数", "1");
  EXPECT_EQ(Say("s2", "举报漂流瓶1002"),
            V{"举报成功！\r\n瓶子编号：[1002]\r\n该漂流瓶已被移出大海，等待主人审核。"});
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1002", "用户QQ"), "123456");
  EXPECT_EQ(Sections("漂流瓶数据.ini"), (V{"漂流瓶数量", "1001"}));
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "900001"),
            "#2023/11/21 14:05->漂流瓶ID：1002被举报1次，已移回审核列表，请发送【审核列表】处理");
  // A number typed in other letter case names the same bottle, queued under its own spelling.
  Publish("kqzb915373", "111111", "随机编号的瓶子", "2023年11月20日9时0分");
  EXPECT_EQ(Say("s2", "举报漂流瓶KQZB915373"),
            V{"举报成功！\r\n瓶子编号：[kqzb915373]\r\n该漂流瓶已被移出大海，等待主人审核。"});
  EXPECT_EQ(Sections("漂流瓶审核数据.ini"), (V{"1002", "kqzb915373"}));
}

// A recommended copy of a bottle the owner deleted from the sea can still be picked, so it can
// be reported; it then leaves the recommended store for the review queue.
TEST_F(ReportTest, ARecommendedCopyCanBeReported) {
  SetIni("附加设置.ini", "漂流瓶", "举报移出次数", "2");
  EXPECT_EQ(Say("boss", "删除1001"), V{"编号：【1001】\r\n[uc=\\u2705]删除成功！"});
  EXPECT_EQ(Say("s1", "举报漂流瓶1001"), V{kThanks});
  EXPECT_EQ(Say("s2", "举报漂流瓶1001"), V{kMoved});
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1001", "瓶子内容"), "今天的海风很温柔");
  EXPECT_EQ(Sections("推荐漂流瓶数据.ini"), V{});
}

}  // namespace
}  // namespace razi::test
