// The daily check-in through the exports, the fake service's "Date" header driving the clock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "checkin/checkin_fixture.h"
#include "platform/platform.h"
#include "store/ini_document.h"

namespace razi::test {
namespace {

// Every number the check-in records, in one line.
constexpr const char* kFiguresTemplate =
    "[连续签到次数]|[签到总天数]|[上次签到时间]|[签到总人数]|[群签到总人数]|[奖励积分]|[积分]";

// Each reply carries every figure of kFiguresTemplate joined by "|": streak, total days, last
// check-in time, order of the day, order in the group, reward, balance. Both reward bounds are 10,
// so every accepted check-in adds exactly 10.
class CheckInTest : public CheckInFixture {
 protected:
  void SetUp() override {
    // SetUpCheckIn is a helper, not an override, so the base SetUp is called here first.
    PluginTest::SetUp();
    SetUpCheckIn(kFiguresTemplate);
    // 00:05:30 GMT plus 8 hours is 08:05:30 on the 21st in China.
    ServerDate("Tue, 21 Nov 2023 00:05:30 GMT");  // 08:05:30 in China
    // Drains the requests made during setup so that the first Say sees only its own reply.
    TakeRequests();
  }
  static std::vector<std::string> One(const std::string& text) { return {text}; }
};

TEST_F(CheckInTest, StreaksAndTotalsFollowTheNetworkClock) {
  struct Case {
    const char* server_date;  // GMT
    const char* reply;
  };
  const Case cases[] = {
      // first ever, 08:05:30 in China
      {"Tue, 21 Nov 2023 00:05:30 GMT", "1|1|2023年11月21日8时5分30秒|1|1|10|10"},
      // the same day again: refused, nothing written
      {"Tue, 21 Nov 2023 12:00:00 GMT", "今天已经在08:05签到过了哦，请明天再来吧！"},
      // the next day
      {"Wed, 22 Nov 2023 15:50:00 GMT", "2|2|2023年11月22日23时50分|1|1|10|20"},
      // a calendar day skipped but only 24 h 20 min passed: the streak goes on
      {"Thu, 23 Nov 2023 16:10:00 GMT", "3|3|2023年11月24日0时10分|1|1|10|30"},
      // 49 hours later: the streak starts again
      {"Sat, 25 Nov 2023 17:10:00 GMT", "1|4|2023年11月26日1时10分|1|1|10|40"},
      {"Thu, 30 Nov 2023 14:00:00 GMT", "1|5|2023年11月30日22时|1|1|10|50"},
      // across a month end
      {"Fri, 01 Dec 2023 01:00:00 GMT", "2|6|2023年12月1日9时|1|1|10|60"},
      {"Sun, 31 Dec 2023 15:59:59 GMT", "1|7|2023年12月31日23时59分59秒|1|1|10|70"},
      // across a year end, at midnight (a date-time text without a time)
      {"Sun, 31 Dec 2023 16:00:00 GMT", "2|8|2024年1月1日|1|1|10|80"},
      // a missed day: exactly 48 hours
      {"Tue, 02 Jan 2024 16:00:00 GMT", "1|9|2024年1月3日|1|1|10|90"},
  };
  // The streak goes on after 24 h 20 min even though the 23rd was skipped, but breaks at 49 h and
  // at exactly 48 h. The time text drops trailing zero parts, for example 23时59分59秒, 22时, and
  // nothing at all at midnight.
  for (const Case& c : cases) {
    ServerDate(c.server_date);
    EXPECT_EQ(Say("签到"), One(c.reply)) << c.server_date;
  }
  // Ten messages, one refused, so nine check-ins and 90 points.
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "90");
  EXPECT_EQ(Ini("签到总天数.ini", "签到总天数", "123456"), "9");
  EXPECT_EQ(Ini("连续签到.ini", "连续签到次数", "123456"), "1");
  EXPECT_EQ(Ini("连续签到.ini", "连续签到时间", "123456"), "2024年1月3日");
  EXPECT_EQ(Ini("上次签到时间.ini", "上次签到时间", "123456"), "2024年1月3日");
  EXPECT_EQ(Ini("当天数据删除.ini", "签到情况", "123456"), "已签");
}

TEST_F(CheckInTest, ASecondCheckInTheSameDayChangesNothing) {
  // "打卡" checks in just as "签到" does.
  Say("打卡");
  const std::string days = Ini("签到总天数.ini", "签到总天数", "123456");
  ServerDate("Tue, 21 Nov 2023 15:59:00 GMT");  // 23:59 the same day
  EXPECT_EQ(Say("签到"), One("今天已经在08:05签到过了哦，请明天再来吧！"));
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "10");
  EXPECT_EQ(Ini("签到总天数.ini", "签到总天数", "123456"), days);
  // The day's count stays at 1 after the refused check-in.
  EXPECT_EQ(Ini("当天数据删除.ini", "签到总人数", "签到总人数"), "1");
  EXPECT_EQ(Ini("上次签到时间.ini", "上次签到时间", "123456"), "2023年11月21日8时5分30秒");
}

TEST_F(CheckInTest, TheCheckInWordsAnywhereCheckIn) {
  struct Case {
    const char* text;
    bool checks_in;
  };
  const Case cases[] = {{"你好", false},    {"签到排行", false}, {"我要打卡啦", true},
                        {"打卡签到", true}, {"每日签到!", true}, {"签 到", true}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a new sender and number (300001, 300002, …), so an earlier check-in cannot
    // refuse a later case.
    const std::string sender = "t" + std::to_string(++n);
    Bind(sender, std::to_string(300000 + n));
    // "签到排行" is answered by the leaderboard only.
    const bool board = std::string(c.text) == "签到排行";
    // Only check-ins and the leaderboard reply. "签 到", with its space, still counts as a check-in.
    EXPECT_EQ(Say(c.text, sender).size(), c.checks_in || board ? 1u : 0u) << c.text;
    EXPECT_EQ(Ini("当天数据删除.ini", "签到情况", std::to_string(300000 + n)),
              c.checks_in ? "已签" : "<none>")
        << c.text;
  }
}

TEST_F(CheckInTest, TheDaysOrderNumbersCountAllGroupsAndEachGroup) {
  SetIni("机器设置.ini", "签到回复", "内容", "[签到总人数]/[群签到总人数]");
  Bind("s2", "222222");
  Bind("s3", "333333");
  // The first number counts every group that day and the second counts only this group. So s3 is
  // third overall and second in g1.
  EXPECT_EQ(Say("签到", "s1", "g1"), One("1/1"));
  EXPECT_EQ(Say("签到", "s2", "g2"), One("2/1"));
  EXPECT_EQ(Say("签到", "s3", "g1"), One("3/2"));
  EXPECT_EQ(Ini("当天数据删除.ini", "群签到总人数", "g1"), "2");
  EXPECT_EQ(Ini("当天数据删除.ini", "群签到总人数", "g2"), "1");
  // The next day both counts start again.
  ServerDate("Wed, 22 Nov 2023 01:00:00 GMT");
  EXPECT_EQ(Say("签到", "s2", "g2"), One("1/1"));
}

TEST_F(CheckInTest, TheRewardLiesBetweenTheBoundsInEitherOrder) {
  SetIni("机器设置.ini", "签到回复", "内容", "[奖励积分]");
  struct Case {
    const char* low;   // "积分"; nullptr: missing
    const char* high;  // "积分1"
    int min, max;
  };
  // Bounds may come in either order. Missing bounds give 0, both bounds negative give 0, and -30…3
  // gives 0…3.
  const Case cases[] = {{"20", "100", 20, 100},   {"100", "20", 20, 100}, {"50", "50", 50, 50},
                        {nullptr, nullptr, 0, 0}, {"-30", "-5", 0, 0},    {"-30", "3", 0, 3}};
  int n = 0;
  for (const Case& c : cases) {
    for (const char* key : {"积分", "积分1"}) {
      // The low value goes to "积分" and the high value to "积分1". A nullptr is written as an empty
      // value.
      const char* value = key == std::string("积分") ? c.low : c.high;
      SetIni("机器设置.ini", "签到奖励", key, value ? value : "");
    }
    // Eight fresh members per case, each starting with no balance, so the stored balance equals
    // the reward. The template is "[奖励积分]" alone, so stoi reads the reward.
    for (int round = 0; round < 8; ++round) {
      const std::string sender = "r" + std::to_string(++n);
      const std::string qq = std::to_string(400000 + n);
      Bind(sender, qq);
      auto replies = Say("签到", sender);
      ASSERT_EQ(replies.size(), 1u);
      const int reward = std::stoi(replies[0]);
      EXPECT_GE(reward, c.min) << (c.low ? c.low : "-") << " " << (c.high ? c.high : "-");
      EXPECT_LE(reward, c.max) << (c.low ? c.low : "-") << " " << (c.high ? c.high : "-");
      EXPECT_EQ(Ini("积分数据.ini", "积分数量", qq), replies[0]);
    }
  }
}

TEST_F(CheckInTest, EveryTemplateVariableIsFilled) {
  // The service answers in UTF-8. GbkToUtf8 builds that answer from the GBK text used in the
  // tests.
  web_.AnswerText("/api/za/yiyan.php", platform::GbkToUtf8("生活明朗"));
  SetIni("用户QQ取昵称.ini", "QQ取昵称", "123456", "小明");
  SetIni("积分数据.ini", "积分数量", "123456", "5");
  SetIni("机器设置.ini", "签到回复", "内容",
         "[艾特][换行][昵称]/[用户号]/[头像]/[时间]/[随机一言]/[积分]/[奖励积分]/[未知]");
  // "[艾特]" comes out as the nickname in text. The balance is 5 + 10. An unknown placeholder is
  // left as written.
  EXPECT_EQ(Say("签到"), One("小明\r\n小明/123456/123456头像.jpg/2023年11月21日8时5分30秒/"
                             "生活明朗/15/10/[未知]"));
}

TEST_F(CheckInTest, AMissingTemplateAnswersItsPlaceholder) {
  const auto settings = DataDir() / PathFromGbk("机器设置.ini");
  IniDocument doc = IniDocument::Parse(ReadFileBytes(settings));
  // The template section is removed through a parse and rewrite, leaving the rest of the settings
  // intact.
  doc.RemoveSection("签到回复");
  WriteFileBytes(settings, doc.Serialize());
  EXPECT_EQ(Say("签到"), One("未设置签到回复语句！"));
  // A template without variables is sent as written, line breaks made.
  SetIni("机器设置.ini", "签到回复", "内容", "签到成功[换行]明天见");
  // A new member, because s1 has already checked in today.
  Bind("s2", "222222");
  EXPECT_EQ(Say("签到", "s2"), One("签到成功\r\n明天见"));
}

TEST_F(CheckInTest, TextModeAsksTheHostForTheAvatar) {
  SetIni("机器设置.ini", "签到发送模式", "模式", "文字");
  SetIni("机器设置.ini", "签到回复", "内容", "签到成功[换行]积分+[奖励积分]");
  // The host answers request 49 with this picture code.
  Host().SetAnswer(49, "[pic,hash=AB12]");
  Host().GroupMessage("g1", "s1", "签到");
  std::vector<sim::Request> avatar, sends;
  for (auto& r : TakeRequests()) {
    if (r.code == 49) avatar.push_back(r);
    if (r.code == 34) sends.push_back(r);
  }
  ASSERT_EQ(avatar.size(), 1u);
  // The avatar request names the plugin, the user number and "0".
  EXPECT_EQ(avatar[0].fields, (std::vector<std::string>{"49", "razi", "123456", "0"}));
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].fields[2], "g1");
  EXPECT_EQ(sends[0].fields[3], "签到成功\r\n积分+10");
  // Request 34 carries the group in field 2, the text in field 3 and the host's avatar answer in
  // field 4.
  EXPECT_EQ(sends[0].fields[4], "[pic,hash=AB12]");
}

// SetUpCheckIn chose "图片" mode. No avatar request is made and the picture field is empty.
TEST_F(CheckInTest, PictureModeSendsTheTextAlone) {
  SetIni("机器设置.ini", "签到回复", "内容", "签到成功");
  Host().GroupMessage("g1", "s1", "签到");
  auto requests = TakeRequests();
  ASSERT_EQ(SentTexts(requests), One("签到成功"));
  for (auto& r : requests) {
    EXPECT_NE(r.code, 49);
    if (r.code == 34) {
      EXPECT_EQ(r.fields[4], "");
    }
  }
}

TEST_F(CheckInTest, CardModeSendsATextCardWithoutTheTail) {
  SetIni("机器设置.ini", "签到发送模式", "模式", "卡片");
  SetIni("机器设置.ini", "签到回复", "内容", "第[签到总人数]个[换行]连续[连续签到次数]天");
  SetIni("机器设置.ini", "消息小尾巴", "内容", "by razi");
  SetIni("用户QQ取昵称.ini", "QQ取昵称", "123456", "小明");
  Host().GroupMessage("g1", "s1", "签到");
  auto requests = TakeRequests();
  EXPECT_TRUE(SentTexts(requests).empty());
  std::vector<sim::Request> cards;
  for (auto& r : requests)
    if (r.code == 39) cards.push_back(r);
  ASSERT_EQ(cards.size(), 1u);
  // Card request 39 holds the plugin, the group, the nickname title and the filled template. The
  // tail "by razi" is not appended.
  EXPECT_EQ(std::vector<std::string>(cards[0].fields.begin() + 1, cards[0].fields.begin() + 5),
            (std::vector<std::string>{"razi", "g1", "小明->打卡签到成功！", "第1个\r\n连续1天"}));
}

TEST_F(CheckInTest, CodeModeSendsTheBuiltInTextWithTheDownloadedAvatar) {
  SetIni("机器设置.ini", "签到发送模式", "模式", "代码");
  web_.Answer("/g",
              {.status = 200, .body = "JPEG-BYTES", .content_type = "image/jpeg", .headers = {}});
  web_.AnswerText("/api/za/time.php", platform::GbkToUtf8(R"({"nxyj":"早上好，打工人"})"));
  Host().GroupMessage("g1", "s1", "打卡");
  std::vector<sim::Request> sends;
  for (auto& r : TakeRequests())
    if (r.code == 34) sends.push_back(r);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].fields[3],
            "[uc=\\uD83C\\uDF89]恭喜你签到成功！\r\n"
            "[uc=\\uD83E\\uDD73]全服第1个签到的\r\n"
            "[uc=\\uD83C\\uDF88]本群第1个签到的\r\n"
            "[uc=\\uD83D\\uDD36]连续签到：1天\r\n"
            "[uc=\\uD83D\\uDD37]累计签到：1天\r\n"
            "[uc=\\u2B50]奖励积分：10\r\n"
            "[uc=\\uD83C\\uDF1F]当前积分：10\r\n"
            "[uc=\\uD83D\\uDD52]签到时间：2023/11/21 08:05\r\n"
            "[uc=\\uD83D\\uDCAC]早上好，打工人");
  // The picture is the avatar saved in the picture working folder.
  const std::string picture = platform::GbkToUtf8(sends[0].fields[4]);
  const std::string folder =
      (DataDir() / PathFromGbk("图片处理发送") / PathFromGbk("发送图片")).string();
  // Prefix test: the picture lies under 图片处理发送/发送图片.
  ASSERT_EQ(picture.rfind(folder, 0), 0u) << picture;
  EXPECT_TRUE(picture.ends_with(".jpg"));
  std::ifstream file(PathFromUtf8(picture), std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  EXPECT_EQ(bytes.str(), "JPEG-BYTES");
  bool asked_avatar = false;
  for (const auto& r : web_.Requests()) {
    if (r.Path() == "/g") {
      asked_avatar = true;
      // The avatar is fetched for the user's number at size 140.
      EXPECT_EQ(r.Query(), "b=qq&nk=123456&s=140");
    }
  }
  EXPECT_TRUE(asked_avatar);
}

TEST_F(CheckInTest, CodeModeWithoutAnAvatarOrGreetingSendsNoStalePicture) {
  SetIni("机器设置.ini", "签到发送模式", "模式", "代码");
  // The avatar answer is empty and time.php is not answered, so there is no greeting.
  web_.AnswerText("/g", "");
  Host().GroupMessage("g1", "s1", "打卡");
  std::vector<sim::Request> sends;
  for (auto& r : TakeRequests())
    if (r.code == 34) sends.push_back(r);
  ASSERT_EQ(sends.size(), 1u);
  // The text still ends with the greeting's mark, followed by nothing.
  EXPECT_TRUE(sends[0].fields[3].ends_with("\r\n[uc=\\uD83D\\uDCAC]")) << sends[0].fields[3];
  EXPECT_EQ(sends[0].fields[4], "");
}

// Neither the empty mode nor the unknown "文本" sends anything, yet each check-in is still recorded.
// s2 is used because s1 has already checked in.
TEST_F(CheckInTest, AnUnsetModeSendsNothingButRecordsTheCheckIn) {
  SetIni("机器设置.ini", "签到发送模式", "模式", "");
  EXPECT_TRUE(Say("签到").empty());
  SetIni("机器设置.ini", "签到发送模式", "模式", "文本");
  Bind("s2", "222222");
  EXPECT_TRUE(Say("签到", "s2").empty());
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "10");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "222222"), "10");
  EXPECT_EQ(Ini("当天数据删除.ini", "签到总人数", "签到总人数"), "2");
  EXPECT_EQ(Ini("签到总天数.ini", "签到总天数", "222222"), "1");
}

}  // namespace
}  // namespace razi::test
