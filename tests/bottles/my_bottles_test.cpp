// "我的漂流瓶": the member's own bottles in every state, newest first, ten to a page.
#include <gtest/gtest.h>

#include "bottles/sea_fixture.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

// Adds nothing to SeaTest; Queue, Publish and Say come from the sea fixture.
class MyBottlesTest : public SeaTest {};

// A queued bottle shows 审核中, one present in 推荐漂流瓶数据.ini shows 已推荐, and a published one shows 大海中.
// 1002 belongs to someone else and is left out. Missing counts read 0. With a single page, the
// header has no page part.
TEST_F(MyBottlesTest, EveryStateNewestFirst) {
  Queue("1004", "123456", "刚扔的瓶子", "2023年11月21日9时0分");
  Publish("1001", "123456", "大海里的瓶子", "2023年11月19日8时0分");
  Publish("1002", "111111", "别人的瓶子", "2023年11月20日8时0分");
  Publish("1003", "123456", "推荐的瓶子", "2023年11月20日9时0分");
  Publish("1003", "123456", "推荐的瓶子", "2023年11月20日9时0分", "推荐漂流瓶数据.ini");
  SetIni("漂流瓶被捡次数.ini", "被捡次数", "1003", "12");
  SetIni("漂流瓶点赞数量.ini", "点赞数量", "1003", "4");
  SetIni("漂流瓶被捡次数.ini", "被捡次数", "1001", "2");

  EXPECT_EQ(Say("s1", "我的漂流瓶"), V{">>>我的漂流瓶<<<\r\n共3个瓶子"
                                       "\r\n【1004】审核中 被捡/被赞：0/0"
                                       "\r\n【1003】已推荐 被捡/被赞：12/4"
                                       "\r\n【1001】大海中 被捡/被赞：2/0"});
  EXPECT_EQ(Say("s3", "我的漂流瓶"), V{"你还没有扔过漂流瓶哦！\r\n指令：扔漂流瓶+内容"});
  // Other words after the command are not the command.
  EXPECT_EQ(Say("s1", "我的漂流瓶呢"), V{});
}

// Twelve bottles give pages of 10 and 2. No number and 1 both mean page 1, and a space is allowed.
// 3, 0 and an overflowing number each get the no-such-page reply, naming 2 pages.
TEST_F(MyBottlesTest, LongListsArePaged) {
  // Twelve bottles thrown a day apart; 2000 is the newest.
  for (int i = 0; i < 12; ++i) {
    Publish(std::to_string(2000 + i), "123456", "第几个瓶子",
            "2023年10月" + std::to_string(20 - i) + "日8时0分");
  }
  V first = {">>>我的漂流瓶<<<\r\n共12个瓶子，第1/2页"};
  for (int i = 0; i < 10; ++i)
    first[0] += "\r\n【" + std::to_string(2000 + i) + "】大海中 被捡/被赞：0/0";
  first[0] += "\r\n发送【我的漂流瓶2】查看下一页";
  EXPECT_EQ(Say("s1", "我的漂流瓶"), first);
  EXPECT_EQ(Say("s1", "我的漂流瓶1"), first);
  EXPECT_EQ(Say("s1", "我的漂流瓶 2"), V{">>>我的漂流瓶<<<\r\n共12个瓶子，第2/2页"
                                         "\r\n【2010】大海中 被捡/被赞：0/0"
                                         "\r\n【2011】大海中 被捡/被赞：0/0"});
  for (const char* page : {"我的漂流瓶3", "我的漂流瓶0", "我的漂流瓶99999999999999999999999"}) {
    EXPECT_EQ(Say("s1", page), V{"没有这一页哦！你的漂流瓶共2页"}) << page;
  }
}

}  // namespace
}  // namespace razi::test
