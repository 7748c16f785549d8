// The profile commands through the exports, over fixture files as the bottle, check-in and
// identity features leave them.
#include <gtest/gtest.h>

#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

// Data files of three registered users: 小明 (123456, nothing else), 小红 (222222, gender "女",
// a published latest bottle) and 老王 (333333, whose latest bottle number names a wish bottle).
const struct {
  // A data-file name; it is passed through PathFromGbk before joining the data directory.
  const char* file;
  // The whole file contents, written as given.
  const char* text;
} kFixture[] = {
    {"用户QQ取昵称.ini", "[QQ取昵称]\r\n123456=小明\r\n222222=小红\r\n333333=老王\r\n"},
    {"用户昵称取QQ.ini", "[昵称取QQ]\r\n小明=123456\r\n小红=222222\r\n老王=333333\r\n"},
    {"用户设置信息.ini", "[222222]\r\n性别=女\r\n介绍=喜欢看海的女孩\r\n"},
    {"签到总天数.ini", "[签到总天数]\r\n222222=12\r\n333333=3\r\n"},
    {"用户使用次数.ini",
     "[扔瓶子]\r\n222222=5\r\n[通过审核]\r\n222222=4\r\n[捡瓶子]\r\n222222=9\r\n333333=1\r\n"
     "[瓶子被捡]\r\n222222=7\r\n[推荐次数]\r\n222222=1\r\n"},
    {"积分数据.ini", "[积分数量]\r\n222222=350\r\n333333=100\r\n"},
    {"用户注册时间.ini",
     "[注册时间]\r\n222222=2024年9月21日14时5分30秒\r\n333333=2023年1月2日\r\n"},
    {"最新发布.ini", "[最新发布编号]\r\n222222=1007\r\n333333=2001\r\n"},
    {"漂流瓶数据.ini",
     "[漂流瓶数量]\r\n数量=1007\r\n[1007]\r\n用户QQ=222222\r\n瓶子内容="
     "今天天气真好【换行】出来玩\r\n"
     "扔出时间=2024年9月22日9时\r\n"},
    {"许愿瓶数据.ini", "[2001]\r\n用户QQ=333333\r\n瓶子内容=希望考试顺利【换行】加油\r\n"},
};

// 999999 is bound but appears in no data file, so the nickname shows as 无 and every count shows 0.
constexpr const char* kNoDataProfile =
    ">>>我的信息<<<\r\n\r\n用户昵称：无\r\n绑定QQ：999999\r\n签到天数：0\r\n扔出瓶子：0\r\n"
    "通过审核：0\r\n已捡瓶子：0\r\n瓶子被捡：0\r\n热门推荐：0\r\n积分余额：0";
// The values come from the fixture: days 12 from 签到总天数, then 扔瓶子 5, 通过审核 4, 捡瓶子 9, 瓶子被捡 7, 推荐次数 1
// and 350 points.
constexpr const char* kXiaohongProfile =
    ">>>我的信息<<<\r\n\r\n用户昵称：小红\r\n绑定QQ：222222\r\n签到天数：12\r\n扔出瓶子：5\r\n"
    "通过审核：4\r\n已捡瓶子：9\r\n瓶子被捡：7\r\n热门推荐：1\r\n积分余额：350";
// A lookup adds the latest bottle number, its content with 【换行】 shown as CRLF, and the
// registration time as stored.
constexpr const char* kXiaohongLookup =
    ">>>查询用户信息<<<\r\n\r\n用户昵称：小红\r\n绑定QQ：222222\r\n签到天数：12\r\n扔出瓶子：5\r\n"
    "通过审核：4\r\n已捡瓶子：9\r\n瓶子被捡：7\r\n热门推荐：1\r\n积分余额：350\r\n"
    "最新发布编号：1007\r\n最新发布内容：今天天气真好\r\n出来玩\r\n注册时间：2024年9月21日14时5分30"
    "秒";
// 2001 exists only in the wish-bottle file, so the content shown comes from there.
constexpr const char* kLaowangLookup =
    ">>>查询用户信息<<<\r\n\r\n用户昵称：老王\r\n绑定QQ：333333\r\n签到天数：3\r\n扔出瓶子：0\r\n"
    "通过审核：0\r\n已捡瓶子：1\r\n瓶子被捡：0\r\n热门推荐：0\r\n积分余额：100\r\n"
    "最新发布编号：2001\r\n最新发布内容：希望考试顺利\r\n加油\r\n注册时间：2023年1月2日";
// 小明 has no counts, no latest bottle and no registration time, so each shows its placeholder.
constexpr const char* kXiaomingLookup =
    ">>>查询用户信息<<<\r\n\r\n用户昵称：小明\r\n绑定QQ：123456\r\n签到天数：0\r\n扔出瓶子：0\r\n"
    "通过审核：0\r\n已捡瓶子：0\r\n瓶子被捡：0\r\n热门推荐：0\r\n积分余额：0\r\n"
    "最新发布编号：暂无！\r\n最新发布内容：该用户太懒了，最近还没有扔一个漂流的瓶子！\r\n"
    "注册时间：未知！";

class ProfileTest : public PluginTest {
 protected:
  // The fixture files are written before any binding, and the requests that binding produced are
  // discarded, so each test sees only its own replies.
  void SetUp() override {
    PluginTest::SetUp();
    for (const auto& f : kFixture) WriteFileBytes(DataDir() / PathFromGbk(f.file), f.text);
    Bind("s1", "123456");
    Bind("s2", "222222");
    Bind("s3", "333333");
    Bind("s9", "999999");
    TakeRequests();
  }
  std::vector<std::string> Say(const std::string& sender, const std::string& text) {
    Host().GroupMessage("g1", sender, text);
    return SentTexts(TakeRequests());
  }
  // Wraps a single expected reply so it can be compared with the list of sent texts.
  static std::vector<std::string> One(const std::string& text) { return {text}; }
};

TEST_F(ProfileTest, MyProfile) {
  EXPECT_EQ(Say("s9", "我的信息"), One(kNoDataProfile));
  // Spaces inside the command and a trailing "/" are tolerated, but any other extra text gets no
  // reply.
  EXPECT_EQ(Say("s2", " 我的 信息/"), One(kXiaohongProfile));
  EXPECT_TRUE(Say("s2", "我的信息呢").empty());
}

TEST_F(ProfileTest, LookUpByNumberOrNickname) {
  struct Case {
    const char* text;
    const char* reply;
  };
  const Case cases[] = {
      {"查询小红", kXiaohongLookup},    {"查询 222222", kXiaohongLookup},
      {"查询老王", kLaowangLookup},  // the latest bottle is a wish bottle
      {"查询小明", kXiaomingLookup},    {"查询无名氏", "该用户不存在！"},
      {"查询999999", "该用户不存在！"},  // a number without a nickname is taken as a name
      {"查询", "该用户不存在！"},
  };
  // Every lookup is made by 小明 (s1), so the reply depends only on the name or number queried.
  for (const Case& c : cases) EXPECT_EQ(Say("s1", c.text), One(c.reply)) << c.text;
}

// 1500 names a bottle in neither bottle file, so the content shows 暂无！. 小明 has no registration
// time, so that line shows 未知！.
TEST_F(ProfileTest, ALatestBottleThatIsGoneShowsItsPlaceholder) {
  SetIni("最新发布.ini", "最新发布编号", "123456", "1500");
  auto replies = Say("s2", "查询小明");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_NE(replies[0].find("\r\n最新发布编号：1500\r\n最新发布内容：暂无！\r\n注册时间：未知！"),
            std::string::npos)
      << replies[0];
}

TEST_F(ProfileTest, SetGender) {
  EXPECT_EQ(Say("s1", "设置性别 男"), One("性别设置成功！\r\n当前性别为 男♂"));
  EXPECT_EQ(Ini("用户设置信息.ini", "123456", "性别"), "男");
  EXPECT_EQ(Say("s1", "设置性别女"), One("性别设置成功！\r\n当前性别为 女♀"));
  EXPECT_EQ(Ini("用户设置信息.ini", "123456", "性别"), "女");
  // Only 男 or 女 is accepted after the command, with or without a space; anything else gets the
  // usage hint and keeps the stored gender.
  for (const char* wrong : {"设置性别", "设置性别男生", "设置性别 ?"}) {
    EXPECT_EQ(Say("s1", wrong), One("请输入正确的指令！\r\n例如：设置性别 男")) << wrong;
  }
  EXPECT_EQ(Ini("用户设置信息.ini", "123456", "性别"), "女");
}

TEST_F(ProfileTest, SetIntroduction) {
  constexpr const char* kDone = "介绍设置成功！\r\n发送：（我的信息） 即可查看！";
  constexpr const char* kShort = "设置介绍失败！\r\n内容太短了，建议5-20个字";
  constexpr const char* kLong = "设置介绍失败！\r\n内容过长，请限制在25个字以内！";
  constexpr const char* kAltered =
      "设置介绍失败！\r\n介绍不能以空白开头或结尾，也不能整段放在引号里！";
  // Exactly 25 characters, the largest length accepted.
  const std::string chars25 = "一二三四五六七八九十一二三四五六七八九十一二三四五";
  struct Case {
    std::string text;
    const char* reply;
    const char* stored;  // "介绍" afterwards
  };
  // The cases run in order against one stored value, so a refused case must leave the previous
  // success's text. The limits shown are that 4 characters is too short, 5 and 25 are accepted and
  // 26 is too long.
  const Case cases[] = {
      {"设置介绍我爱大海", kShort, "<none>"},       // 4 characters
      {"设置介绍我爱看大海", kDone, "我爱看大海"},  // 5 characters, 10 bytes
      {"设置介绍" + chars25, kDone, "一二三四五六七八九十一二三四五六七八九十一二三四五"},
      {"设置介绍" + chars25 + "六", kLong, "一二三四五六七八九十一二三四五六七八九十一二三四五"},
      // Line breaks go, also a lone CR or LF; the length counts what is left.
      {"设置介绍第一行的内容\r\n第二行的内容", kDone, "第一行的内容第二行的内容"},
      {"设置介绍只有一个\r换行\n", kDone, "只有一个换行"},
      {"设置介绍我爱\r\n\r\n大海", kShort, "只有一个换行"},
      {"设置介绍" + chars25 + "\r\n六", kLong, "只有一个换行"},
      // What the store would trim or unquote is refused, also once line breaks are gone.
      {"设置介绍\"我是快乐的人\"", kAltered, "只有一个换行"},
      {"设置介绍\t我是快乐的人", kAltered, "只有一个换行"},
      {"设置介绍我是快乐的人\t\r\n", kAltered, "只有一个换行"},
      {"设置介绍我是=快乐的人", kDone, "我是=快乐的人"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Say("s1", c.text), One(c.reply)) << c.text;
    EXPECT_EQ(Ini("用户设置信息.ini", "123456", "介绍"), c.stored) << c.text;
  }
}

TEST_F(ProfileTest, MyNotices) {
  EXPECT_EQ(Say("s1", "我的通知"), One(">>>我的通知<<<\r\n这里空空的~\r\n"));

  // Twenty notices, the newest first: an empty line, then the newest 14, time and text each.
  std::string stored, shown = ">>>我的通知<<<\r\n\r\n";
  // Stores 20 notices for minutes 20 down to 01; i > 6 keeps the 14 newest (20 to 7) for the
  // expected reply.
  for (int i = 20; i >= 1; --i) {
    // Pads the minute to two digits.
    const std::string minute = (i < 10 ? "0" : "") + std::to_string(i);
    stored += "#2024/9/21 14:" + minute + "->漂流瓶ID：10" + minute + "审核已通过！";
    if (i > 6) shown += "2024/9/21 14:" + minute + "\r\n漂流瓶ID：10" + minute + "审核已通过！\r\n";
  }
  SetIni("用户通知.ini", "通知内容", "123456", stored);
  EXPECT_EQ(Say("s1", "我的通知"), One(shown));

  // A list longer than the store's read limit still shows its newest 14 entries.
  std::string long_list;
  // 400 copies, asserted to exceed 10239 bytes. The newest notice is put first, so the expected
  // reply is it plus 13 older ones.
  for (int i = 0; i < 400; ++i) long_list += "#2024/9/20 10:00->你的漂流瓶被点赞了！";
  ASSERT_GT(long_list.size(), 10239u);
  SetIni("用户通知.ini", "通知内容", "333333", "#2024/9/21 08:00->最新的通知" + long_list);
  std::string long_shown = ">>>我的通知<<<\r\n\r\n2024/9/21 08:00\r\n最新的通知\r\n";
  for (int i = 0; i < 13; ++i) long_shown += "2024/9/20 10:00\r\n你的漂流瓶被点赞了！\r\n";
  EXPECT_EQ(Say("s3", "我的通知"), One(long_shown));

  // Two notices with the same time are both shown, in stored order.
  SetIni("用户通知.ini", "通知内容", "222222",
         "#2024/9/21 14:05->你注册绑定了QQ账号！#2024/9/21 "
         "14:05->你可以通过（设置昵称/设置性别/设置介绍）来完善自己的用户信息！");
  EXPECT_EQ(
      Say("s2", "我的通知"),
      One(">>>我的通知<<<\r\n\r\n2024/9/21 14:05\r\n你注册绑定了QQ账号！\r\n"
          "2024/9/21 14:05\r\n你可以通过（设置昵称/设置性别/设置介绍）来完善自己的用户信息！\r\n"));
}

// 123456 starts with 1000 points, and each of the three successful renames costs 100, giving 900,
// 800 and 700. One and seven characters are refused, while 2, 4 and 6 characters are accepted.
TEST_F(ProfileTest, SetNicknameRules) {
  constexpr const char* kShort = "设置昵称失败！\r\n昵称太短了，建议2-5个字";
  constexpr const char* kLong = "设置昵称失败！\r\n昵称太长了，建议2-5个字";
  constexpr const char* kTaken = "设置昵称失败，该昵称已存在！";
  constexpr const char* kUnstorable =
      "设置昵称失败！\r\n昵称不能含有换行、=、?，不能以[或;开头，"
      "不能以空白开头或结尾，也不能整个放在引号里！";
  // Builds the success reply for a given remaining balance.
  auto done = [](const char* balance) {
    return std::string("昵称设置成功！\r\n消耗积分：100\r\n剩余积分：") + balance +
           "\r\n发送：（我的信息） 即可查看！";
  };
  SetIni("积分数据.ini", "积分数量", "123456", "1000");
  struct Case {
    const char* text;
    std::string reply;
    const char* nickname;  // 123456's nickname afterwards
  };
  // Each case depends on the nickname left by the one before. "ABCD" is refused because "abcd" is
  // then held, and names compare without case.
  const Case cases[] = {
      {"设置昵称大", kShort, "小明"},             // 1 character
      {"设置昵称一二三四五六七", kLong, "小明"},  // 7 characters
      {"设置昵称小红", kTaken, "小明"},           // held by another user
      {"设置昵称小明", kTaken, "小明"},           // the sender's own
      {"设置昵称a=bc", kUnstorable, "小明"},
      {"设置昵称小明?", kUnstorable, "小明"},
      {"设置昵称[abcd", kUnstorable, "小明"},
      {"设置昵称;abcd", kUnstorable, "小明"},
      {"设置昵称一行\r\n二行", kUnstorable, "小明"},
      {"设置昵称'阿明'", kUnstorable, "小明"},
      {"设置昵称\t阿明", kUnstorable, "小明"},
      {"设置昵称abcd", done("900"), "abcd"},                  // 4 ASCII letters
      {"设置昵称ABCD", kTaken, "abcd"},                       // names compare without case
      {"设置昵称阿明", done("800"), "阿明"},                  // 2 characters
      {"设置昵称一二三四五六", done("700"), "一二三四五六"},  // 6 characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Say("s1", c.text), One(c.reply)) << c.text;
    EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "123456"), c.nickname) << c.text;
  }
  // After all renames, only the last nickname maps back to 123456. The earlier names 小明, abcd and
  // 阿明 are gone from the reverse map.
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "700");
  EXPECT_EQ(Ini("用户昵称取QQ.ini", "昵称取QQ", "一二三四五六"), "123456");
  for (const char* freed : {"小明", "abcd", "阿明"}) {
    EXPECT_EQ(Ini("用户昵称取QQ.ini", "昵称取QQ", freed), "<none>") << freed;
  }
}

// 99 points are below the 100 cost, so nothing changes. Exactly 100 points is enough and leaves 0.
TEST_F(ProfileTest, RenamingCostsOneHundredPoints) {
  SetIni("积分数据.ini", "积分数量", "123456", "99");
  EXPECT_EQ(Say("s1", "设置昵称阿明"),
            One("你的积分不足【100】可以打卡签到获得积分！\r\n剩余积分：99"));
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "123456"), "小明");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "99");

  // 老王 has exactly 100.
  EXPECT_EQ(Say("s3", "设置昵称王先生"),
            One("昵称设置成功！\r\n消耗积分：100\r\n剩余积分：0\r\n发送：（我的信息） 即可查看！"));
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "333333"), "0");
}

// After 老王 renames, the old name no longer finds anyone and the new one does. 小红 can then take 老王
// for 100 points (350 to 250), and her own old name is removed.
TEST_F(ProfileTest, ARenamedUsersOldNicknameIsFreeForOthers) {
  Say("s3", "设置昵称王先生");
  EXPECT_EQ(Say("s1", "查询老王"), One("该用户不存在！"));
  auto replies = Say("s1", "查询王先生");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(
      replies[0].starts_with(">>>查询用户信息<<<\r\n\r\n用户昵称：王先生\r\n绑定QQ：333333"));

  SetIni("积分数据.ini", "积分数量", "222222", "350");
  EXPECT_EQ(
      Say("s2", "设置昵称老王"),
      One("昵称设置成功！\r\n消耗积分：100\r\n剩余积分：250\r\n发送：（我的信息） 即可查看！"));
  EXPECT_EQ(Ini("用户昵称取QQ.ini", "昵称取QQ", "老王"), "222222");
  EXPECT_EQ(Ini("用户昵称取QQ.ini", "昵称取QQ", "小红"), "<none>");
}

// The reverse entry for the old nickname is left alone because it maps to another number, and the
// new nickname is still registered.
TEST_F(ProfileTest, AnOldNicknameHeldByAnotherUserStaysTheirs) {
  // A registration collision left 123456's nickname pointing at another user.
  SetIni("用户QQ取昵称.ini", "QQ取昵称", "123456", "小红");
  SetIni("积分数据.ini", "积分数量", "123456", "100");
  Say("s1", "设置昵称阿明");
  EXPECT_EQ(Ini("用户昵称取QQ.ini", "昵称取QQ", "小红"), "222222");
  EXPECT_EQ(Ini("用户昵称取QQ.ini", "昵称取QQ", "阿明"), "123456");
}

}  // namespace
}  // namespace razi::test
