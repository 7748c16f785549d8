// "撤回漂流瓶": an author takes a bottle back from the review queue or the sea; another member's
// bottle stays where it is; the stores, counters and pointers agree afterwards.
#include <gtest/gtest.h>

#include "bottles/sea_fixture.h"
#include "support/temp_dir.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

// 小明 (123456): 1000 waits for review; 1001 (recommended, reported once, with a picture, his
// latest published) and the older 1002 are in the sea. 小红 (111111): 1003 in the sea.
class WithdrawTest : public SeaTest {
 protected:
  void SetUp() override {
    SeaTest::SetUp();
    Queue("1000", "123456", "还在审核的瓶子", "2023年11月21日9时0分");
    Publish("1002", "123456", "早一点的瓶子", "2023年11月19日8时0分");
    Publish("1001", "123456", "有照片的瓶子", "2023年11月20日8时30分");
    Publish("1003", "111111", "别人的瓶子", "2023年11月20日10时0分");
    Publish("1001", "123456", "有照片的瓶子", "2023年11月20日8时30分", "推荐漂流瓶数据.ini");
    SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "4");
    SetIni("最新发布.ini", "最新发布编号", "123456", "1001");
    SetIni("漂流瓶举报记录.ini", "1001", "222222", "真");
    SetIni("漂流瓶被捡次数.ini", "被捡次数", "1001", "5");
    SetIni("用户使用次数.ini", "通过审核", "123456", "2");
    std::filesystem::create_directories(DataDir() / PathFromGbk("漂流瓶内容图片"));
    WriteFileBytes(Picture("1001"), "\x89PNG");
  }
  std::filesystem::path Picture(const std::string& number) const {
    return DataDir() / PathFromGbk("漂流瓶内容图片") / PathFromGbk("编号" + number + ".jpg");
  }
};

TEST_F(WithdrawTest, TheAuthorWithdrawsFromTheQueueAndFromTheSea) {
  SetIni("漂流瓶举报移回.ini", "1000", "举报次数", "3");  // the reports had sent it back
  EXPECT_EQ(Say("s1", "撤回漂流瓶1000"), V{"编号：【1000】\r\n漂流瓶已撤回！"});
  EXPECT_EQ(Sections("漂流瓶审核数据.ini"), V{});
  EXPECT_EQ(Sections("漂流瓶举报移回.ini"), V{});

  EXPECT_EQ(Say("s1", "撤回漂流瓶 1001"), V{"编号：【1001】\r\n漂流瓶已撤回！"});
  EXPECT_EQ(Sections("漂流瓶数据.ini"), (V{"漂流瓶数量", "1002", "1003"}));
  EXPECT_EQ(Sections("推荐漂流瓶数据.ini"), V{});
  EXPECT_EQ(Sections("漂流瓶举报记录.ini"), V{});
  EXPECT_FALSE(std::filesystem::exists(Picture("1001")));
  // His latest published bottle is now the newest one left in the sea.
  EXPECT_EQ(Ini("最新发布.ini", "最新发布编号", "123456"), "1002");
  // Counters of what happened stay: every throw, the approvals, the picks.
  EXPECT_EQ(Ini("漂流瓶数据.ini", "漂流瓶数量", "数量"), "4");
  EXPECT_EQ(Ini("用户使用次数.ini", "通过审核", "123456"), "2");
  EXPECT_EQ(Ini("漂流瓶被捡次数.ini", "被捡次数", "1001"), "5");

  // What is left is what the other commands see.
  EXPECT_EQ(Say("s1", "我的漂流瓶"),
            V{">>>我的漂流瓶<<<\r\n共1个瓶子\r\n【1002】大海中 被捡/被赞：0/0"});
  EXPECT_EQ(Say("s2", "点赞1001"), V{"请检查瓶子编号是否正确！\r\n例如：点赞 10093"});

  EXPECT_EQ(Say("s1", "撤回漂流瓶1002"), V{"编号：【1002】\r\n漂流瓶已撤回！"});
  EXPECT_EQ(Ini("最新发布.ini", "最新发布编号", "123456"), "<none>");
  const V lookup = Say("s2", "查询123456");
  ASSERT_EQ(lookup.size(), 1u);
  EXPECT_NE(
      lookup[0].find(
          "\r\n最新发布编号：暂无！\r\n最新发布内容：该用户太懒了，最近还没有扔一个漂流的瓶子！"),
      std::string::npos);
}

TEST_F(WithdrawTest, OthersBottlesAndUnknownNumbersAreRefused) {
  struct Case {
    const char* sender;
    const char* text;
    const char* reply;
  };
  const Case cases[] = {
      {"s1", "撤回漂流瓶1003", "只能撤回自己的漂流瓶哦！"},
      {"s4", "撤回漂流瓶1000", "只能撤回自己的漂流瓶哦！"},
      {"boss", "撤回漂流瓶1001", "只能撤回自己的漂流瓶哦！"},
      {"s1", "撤回漂流瓶9999", "请检查瓶子编号是否正确！\r\n例如：撤回漂流瓶 10093"},
      {"s1", "撤回漂流瓶漂流瓶数量", nullptr},
      {"s1", "撤回漂流瓶", "请发送要撤回的瓶子编号！\r\n例如：撤回漂流瓶 10093"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Say(c.sender, c.text), c.reply ? V{c.reply} : V{}) << c.text;
  }
  EXPECT_EQ(Sections("漂流瓶审核数据.ini"), V{"1000"});
  EXPECT_EQ(Sections("漂流瓶数据.ini"), (V{"漂流瓶数量", "1002", "1001", "1003"}));
  EXPECT_EQ(Sections("推荐漂流瓶数据.ini"), V{"1001"});
  EXPECT_TRUE(std::filesystem::exists(Picture("1001")));
  EXPECT_EQ(Ini("最新发布.ini", "最新发布编号", "123456"), "1001");
}

}  // namespace
}  // namespace razi::test
