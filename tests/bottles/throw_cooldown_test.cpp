// "扔瓶间隔秒数": a second throw inside the wait is refused with the seconds left and costs
// nothing; once the wait is over it goes ahead. Off by default.
#include <gtest/gtest.h>

#include "bottles/sea_fixture.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

class ThrowCooldownTest : public SeaTest {
 protected:
  bool Thrown(const V& replies) const {
    return replies.size() == 1 && replies[0].rfind("瓶子编号：【", 0) == 0;
  }
};

TEST_F(ThrowCooldownTest, ASecondThrowWaitsTheSetSeconds) {
  SetIni("附加设置.ini", "漂流瓶", "扔瓶间隔秒数", "60");
  SetIni("机器设置.ini", "瓶子配置", "扔瓶子消耗积分", "5");
  SetIni("积分数据.ini", "积分数量", "123456", "100");
  SetIni("积分数据.ini", "积分数量", "222222", "100");
  ASSERT_TRUE(Thrown(Say("s1", "扔漂流瓶今天天气真不错")));
  EXPECT_EQ(Ini("扔瓶时间.ini", "上次扔瓶", "123456"), "2023年11月21日14时5分30秒");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "95");

  SetClock("Tue, 21 Nov 2023 06:05:51 GMT");
  EXPECT_EQ(Say("s1", "扔漂流瓶再扔一个瓶子"), V{"扔瓶子太频繁啦！请39秒后再扔。"});
  // The refusal cost nothing and counted nothing.
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "95");
  EXPECT_EQ(Ini("游戏限制次数.ini", "扔瓶子", "123456"), "1");
  EXPECT_EQ(Ini("漂流瓶数据.ini", "漂流瓶数量", "数量"), "1");
  EXPECT_EQ(Sections("漂流瓶审核数据.ini"), V{"1000"});
  EXPECT_EQ(Ini("扔瓶时间.ini", "上次扔瓶", "123456"), "2023年11月21日14时5分30秒");

  // Another member is not held up.
  EXPECT_TRUE(Thrown(Say("s2", "扔漂流瓶我也来扔一个")));

  SetClock("Tue, 21 Nov 2023 06:06:29 GMT");
  EXPECT_EQ(Say("s1", "扔漂流瓶再扔一个瓶子"), V{"扔瓶子太频繁啦！请1秒后再扔。"});
  SetClock("Tue, 21 Nov 2023 06:06:30 GMT");
  EXPECT_TRUE(Thrown(Say("s1", "扔漂流瓶再扔一个瓶子")));
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "90");
  EXPECT_EQ(Ini("扔瓶时间.ini", "上次扔瓶", "123456"), "2023年11月21日14时6分30秒");
}

TEST_F(ThrowCooldownTest, OffByDefaultAndWhenTheClockWentBack) {
  ASSERT_TRUE(Thrown(Say("s1", "扔漂流瓶今天天气真不错")));
  ASSERT_TRUE(Thrown(Say("s1", "扔漂流瓶今天天气真不错")));
  EXPECT_FALSE(DataFileExists("扔瓶时间.ini"));

  SetIni("附加设置.ini", "漂流瓶", "扔瓶间隔秒数", "60");
  SetIni("扔瓶时间.ini", "上次扔瓶", "123456", "2023年11月21日15时0分0秒");
  EXPECT_TRUE(Thrown(Say("s1", "扔漂流瓶今天天气真不错")));
}

}  // namespace
}  // namespace razi::test
