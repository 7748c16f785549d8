// The sea's settings through the exports, with scripted draws: "大海范围" (the whole sea, the
// group first, the group only), "不重复捡瓶" and "漂流瓶保留天数"; the defaults draw as before;
// the index follows throws, approvals, deletions, reports, withdrawals and hand edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/random.h"
#include "platform/platform.h"
#include "support/fake_web_service.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

class SeaScopeTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    InProcessPluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    SetIni("机器设置.ini", "网络时间", "缓存秒数", "0");
    web_.AnswerDate("/", "Sat, 21 Sep 2024 06:05:30 GMT");  // 2024年9月21日14时5分30秒 in China
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
    for (const auto& [sender, qq] :
         {std::pair{"boss", "900001"}, {"s1", "123456"}, {"s2", "111111"}, {"s3", "222222"}}) {
      Bind(sender, qq);
      SetIni("用户使用提示.ini", "提示", qq, "假");
    }
    // In throw-time order; 2003 came before groups were kept.
    Bottle("2001", "111111", "g1", "2024年9月1日8时0分0秒");
    Bottle("2002", "222222", "g2", "2024年9月2日8时0分0秒");
    Bottle("2003", "222222", "", "2024年9月3日8时0分0秒");
    Bottle("2004", "111111", "g1", "2024年9月4日8时0分0秒");
    Bottle("2005", "222222", "g1", "2024年9月5日8时0分0秒");
  }

  void Bottle(const std::string& number, const std::string& author, const std::string& group,
              const std::string& thrown) const {
    if (Ini("漂流瓶数据.ini", "漂流瓶数量", "数量") == "<none>") {
      SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "0");
    }
    SetIni("漂流瓶数据.ini", number, "用户QQ", author);
    SetIni("漂流瓶数据.ini", number, "瓶子内容", "瓶子" + number);
    SetIni("漂流瓶数据.ini", number, "扔出时间", thrown);
    if (!group.empty()) SetIni("漂流瓶所在群.ini", "群号", number, group);
  }
  void Setting(const std::string& key, const std::string& value) const {
    SetIni("附加设置.ini", "漂流瓶", key, value);
  }

  // The texts a group message sent, and the number of the bottle a pick reply shows ("" for
  // any other reply).
  V In(const std::string& group, const std::string& sender, const std::string& text) {
    Host().GroupMessage(group, sender, text);
    return SentTexts(TakeRequests());
  }
  V Privately(const std::string& sender, const std::string& text) {
    Host().PrivateMessage(sender, text);
    V texts;
    for (const auto& request : TakeRequests())
      if (request.code == 52 && request.fields.size() > 3) texts.push_back(request.fields[3]);
    return texts;
  }
  static std::string Shown(const V& replies) {
    if (replies.size() != 1) return "<" + std::to_string(replies.size()) + " replies>";
    const std::string& text = replies[0];
    const std::size_t at = text.find("瓶子编号：");
    if (at == std::string::npos) return text;
    const std::size_t from = at + std::string("瓶子编号：").size();
    return text.substr(from, text.find("\r\n", from) - from);
  }
  // A group pick with the storm and branch rolls missed and then `draws`.
  std::string Pick(const std::string& group, const std::string& sender,
                   std::vector<std::int64_t> draws) {
    draws.insert(draws.begin(), {1, 1});
    ScriptRandomDraws(draws);
    return Shown(In(group, sender, "捡漂流瓶"));
  }

  FakeWebService web_;
};

constexpr const char* kNoBottles = "当前大海上还没有漂流瓶哦！";

TEST_F(SeaScopeTest, DefaultsDrawTheSectionAtTheScriptedPositionAsBefore) {
  // The described reply, byte for byte.
  ScriptRandomDraws({1, 1, 2});
  EXPECT_EQ(In("g2", "s1", "捡漂流瓶"),
            V{"[uc=\\ud83c\\udf0f]瓶子编号：2001\r\n[uc=\\ud83c\\udf38]被捡/被赞：1/0\r\n"
              "[uc=\\ud83d\\udd25]本月热度：★☆☆☆☆\r\n[uc=\\ud83d\\udc99]用户QQ：111111\r\n"
              "[uc=\\u2764]用户昵称：无\r\n[uc=\\ud83d\\udc9f]瓶子内容：瓶子2001\r\n"
              "[uc=\\ud83d\\udd52]扔出时间：2024/9/1 08:00"});
  // Positions 2 to 6 of the sea, with no setting and with every setting at its default.
  const V expected{"2001", "2002", "2003", "2004", "2005"};
  for (bool written : {false, true}) {
    if (written) {
      Setting("大海范围", "全部");
      Setting("不重复捡瓶", "假");
      Setting("漂流瓶保留天数", "0");
    }
    V shown;
    for (std::int64_t position = 2; position <= 6; ++position) {
      shown.push_back(Pick("g2", "s1", {position}));
    }
    EXPECT_EQ(shown, expected) << written;
  }
  // Own bottles come again, and nothing of the filters is written.
  EXPECT_EQ(Pick("g1", "s2", {2}), "2001");
  EXPECT_EQ(Pick("g1", "s2", {2}), "2001");
  EXPECT_FALSE(std::filesystem::exists(DataDir() / PathFromGbk("漂流瓶捡过记录.ini")));
  EXPECT_FALSE(std::filesystem::exists(DataDir() / PathFromGbk("用户最近群.ini")));
}

TEST_F(SeaScopeTest, GroupOnlyNeverShowsAnotherGroupsBottle) {
  Setting("大海范围", "仅本群");
  // g1 holds 2001, 2004 and 2005 in throw-time order.
  EXPECT_EQ(Pick("g1", "s1", {1}), "2001");
  EXPECT_EQ(Pick("g1", "s1", {2}), "2004");
  EXPECT_EQ(Pick("g1", "s1", {3}), "2005");
  EXPECT_EQ(Pick("g2", "s1", {1}), "2002");
  // A group nobody threw in has an empty sea; bottles of no group are in no group's sea.
  EXPECT_EQ(Pick("g9", "s1", {1}), kNoBottles);
  SeedRandom(7);
  std::set<std::string> seen;
  for (int i = 0; i < 60; ++i) {
    ScriptRandomDraws({});
    seen.insert(Shown(In("g1", "s1", "捡漂流瓶")));
  }
  seen.erase(
      "[uc=\\ud83d\\udca6]当前大海上风浪太大了，漂流瓶差一点就捡到了。请在试试！\r\n"
      "[uc=\\ud83d\\udc8e]指令：捡漂流瓶");
  EXPECT_EQ(seen, (std::set<std::string>{"2001", "2004", "2005"}));

  // The private pick draws from the member's last group: s3 last wrote in g2.
  In("g2", "s3", "你好");
  ScriptRandomDraws({5, 1});
  EXPECT_EQ(Shown(Privately("s3", "捡漂流瓶")), "2002");
  // A member never seen in a group has no group to draw from.
  Bind("s4", "444444");
  ScriptRandomDraws({5, 1});
  EXPECT_EQ(Privately("s4", "捡漂流瓶"), V{kNoBottles});
  // The owner's loop task follows the same sea: the owner last wrote in g2.
  In("g2", "boss", "你好");
  ScriptRandomDraws({1, 1, 1});
  const V loop = Privately("boss", "循环漂流瓶3");
  ASSERT_EQ(loop.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown({loop[i]}), "2002");
}

TEST_F(SeaScopeTest, GroupFirstDrawsTheGroupAtItsShareThenTheWholeSea) {
  Setting("大海范围", "本群优先");
  Setting("本群优先比例", "70");
  // A roll up to the share draws from g1 (2001, 2004, 2005), above it from the whole sea.
  EXPECT_EQ(Pick("g1", "s1", {70, 2}), "2004");
  EXPECT_EQ(Pick("g1", "s1", {71, 2}), "2002");
  EXPECT_EQ(Pick("g1", "s1", {100, 3}), "2003");
  // A group without bottles draws from the whole sea whatever the roll.
  EXPECT_EQ(Pick("g9", "s1", {1, 5}), "2005");
  // The recommended branch keeps its rule: rolls 9 and 10 show a recommended copy.
  SetIni("推荐漂流瓶数据.ini", "2002", "用户QQ", "222222");
  ScriptRandomDraws({1, 9, 1});
  EXPECT_EQ(Shown(In("g1", "s1", "捡漂流瓶")), "2002");
}

TEST_F(SeaScopeTest, NoRepeatShowsEveryBottleOnceThenStartsARound) {
  Setting("不重复捡瓶", "真");
  // s2 (111111) wrote 2001 and 2004: the others are 2002, 2003, 2005. Draw 1 each time takes the
  // oldest not yet seen.
  EXPECT_EQ(Pick("g1", "s2", {1}), "2002");
  EXPECT_EQ(Pick("g1", "s2", {1}), "2003");
  EXPECT_EQ(Pick("g1", "s2", {1}), "2005");
  EXPECT_EQ(Ini("漂流瓶捡过记录.ini", "捡过", "111111"), "2002#2003#2005#");
  // Everything seen: a new round begins with this pick.
  EXPECT_EQ(Pick("g1", "s2", {1}), "2002");
  EXPECT_EQ(Ini("漂流瓶捡过记录.ini", "捡过", "111111"), "2002#");
  // Another member's history is their own; the private pick keeps the same one.
  EXPECT_EQ(Pick("g1", "s1", {5}), "2005");
  ScriptRandomDraws({3, 4});
  EXPECT_EQ(Shown(Privately("s1", "捡漂流瓶")), "2004");
  EXPECT_EQ(Ini("漂流瓶捡过记录.ini", "捡过", "123456"), "2005#2004#");
  // Only own bottles in the sea: nothing to pick.
  for (const char* number : {"2002", "2003", "2005"})
    In("g1", "boss", std::string("删除") + number);
  EXPECT_EQ(Pick("g1", "s2", {1}), kNoBottles);
}

TEST_F(SeaScopeTest, NoRepeatWithGroupOnlyStartsTheRoundWhenTheGroupIsSeen) {
  Setting("不重复捡瓶", "真");
  Setting("大海范围", "仅本群");
  // In g1, s1 can pick 2001, 2004, 2005.
  std::set<std::string> round;
  for (int i = 0; i < 3; ++i) round.insert(Pick("g1", "s1", {2}));
  EXPECT_EQ(round, (std::set<std::string>{"2001", "2004", "2005"}));
  EXPECT_EQ(Pick("g1", "s1", {1}), "2001");
  EXPECT_EQ(Ini("漂流瓶捡过记录.ini", "捡过", "123456"), "2001#");
}

TEST_F(SeaScopeTest, ExpiredBottlesAreSkippedAndComeBackWhenTheSettingIsRaised) {
  // On 2024-09-21, 17 days keep bottles thrown from 2024-09-04 14:05:30 on: 2005 only.
  Setting("漂流瓶保留天数", "17");
  EXPECT_EQ(Pick("g1", "s1", {1}), "2005");
  EXPECT_EQ(Pick("g1", "s1", {9}), "2005");
  // Still stored and shown by number.
  EXPECT_NE(In("g1", "s1", "查看2001")[0].find("瓶子编号：2001"), std::string::npos);
  Setting("漂流瓶保留天数", "18");
  EXPECT_EQ(Pick("g1", "s1", {1}), "2004");
  Setting("漂流瓶保留天数", "0");
  EXPECT_EQ(Pick("g1", "s1", {1}), "2001");
  // Nothing young enough: the empty sea's reply.
  Setting("漂流瓶保留天数", "1");
  EXPECT_EQ(Pick("g1", "s1", {1}), kNoBottles);
}

TEST_F(SeaScopeTest, TheIndexFollowsEveryChangeOfTheSea) {
  Setting("大海范围", "仅本群");
  SetIni("机器设置.ini", "审核通过通知类型", "发送通知", "假");
  // A bottle thrown in g1 and approved joins g1's sea (the newest of it).
  EXPECT_EQ(Pick("g1", "s1", {1}), "2001");  // the index is built
  ASSERT_EQ(In("g1", "s1", "扔漂流瓶 群里的新瓶子来了").size(), 1u);
  const std::string number = "100" + std::string("0");
  EXPECT_EQ(Ini("漂流瓶所在群.ini", "群号", number), "g1");
  In("g1", "boss", "通过" + number);
  EXPECT_EQ(Pick("g1", "s1", {4}), number);
  EXPECT_EQ(Pick("g2", "s1", {9}), "2002");
  // Deleted, it is gone from the group's sea.
  In("g1", "boss", "删除2005");
  EXPECT_EQ(Pick("g1", "s1", {3}), number);
  // Withdrawn by its author: gone, and its group record with it.
  In("g1", "s1", "撤回漂流瓶" + number);
  EXPECT_EQ(Pick("g1", "s1", {3}), "2004");
  EXPECT_EQ(Ini("漂流瓶所在群.ini", "群号", number), "<none>");
  // Reported out of the sea (threshold 1): gone until approved again, then back in g1.
  Setting("举报移出次数", "1");
  In("g1", "s3", "举报漂流瓶2004");
  EXPECT_EQ(Pick("g1", "s1", {2}), "2001");
  In("g1", "boss", "通过2004");
  EXPECT_EQ(Pick("g1", "s1", {2}), "2004");
  // Edited by hand (or a backup put back): the index is built again from the files.
  SetIni("漂流瓶数据.ini", "3001", "用户QQ", "222222");
  SetIni("漂流瓶数据.ini", "3001", "扔出时间", "2024年9月10日8时0分0秒");
  SetIni("漂流瓶所在群.ini", "群号", "3001", "g1");
  EXPECT_EQ(Pick("g1", "s1", {3}), "3001");
  SetIni("漂流瓶所在群.ini", "群号", "3001", "g2");
  EXPECT_EQ(Pick("g1", "s1", {3}), "2004");
  EXPECT_EQ(Pick("g2", "s1", {2}), "3001");
}

}  // namespace
}  // namespace razi::test
