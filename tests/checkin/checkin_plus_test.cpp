// The check-in's own additions through the exports, the fake service's "Date" header driving the
// clock: the history across a month and a year end, the day start hour around midnight, the
// make-up with its refusals, the streak milestones and the month calendar.
#include <gtest/gtest.h>

#include <cstdio>

#include "checkin/calendar_picture.h"
#include "checkin/checkin_fixture.h"
#include "image/picture.h"
#include "platform/platform.h"
#include "store/http_date.h"

namespace razi::test {
namespace {

constexpr const char* kUser = "123456";

class CheckInPlusTest : public CheckInFixture {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    SetUpCheckIn("[连续签到次数]|[签到总天数]|[签到总人数]|[积分]");
    TakeRequests();
  }
  // The clock reads this China time (UTC+8) from now on.
  void At(int year, int month, int day, int hour, int minute) {
    const CivilTime t =
        CivilFromEpoch(EpochFromCivil(CivilTime{year, month, day, hour, minute, 0, 0}) - 8 * 3600);
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char date[64];
    std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:00 GMT", kDays[t.weekday], t.day,
                  kMonths[t.month - 1], t.year, t.hour, t.minute);
    ServerDate(date);
  }
  std::string Reply(const std::string& text, const std::string& sender = "s1") {
    const auto replies = Say(text, sender);
    return replies.size() == 1 ? replies[0] : "<" + std::to_string(replies.size()) + " replies>";
  }
  std::string Marks(const std::string& month, const std::string& user = kUser) const {
    return Ini("签到记录.ini", month, user);
  }
  void Set(const std::string& key, const std::string& value) const {
    SetIni("附加设置.ini", "签到", key, value);
  }
};

TEST_F(CheckInPlusTest, TheHistoryFollowsEveryCheckInAcrossAMonthAndAYearEnd) {
  At(2026, 11, 30, 9, 0);
  EXPECT_EQ(Reply("签到"), "1|1|1|10");
  At(2026, 12, 1, 8, 0);
  EXPECT_EQ(Reply("签到"), "2|2|1|20");
  At(2026, 12, 31, 23, 59);
  EXPECT_EQ(Reply("签到"), "1|3|1|30");
  At(2027, 1, 1, 0, 1);  // two minutes later, a new day, month and year
  EXPECT_EQ(Reply("签到"), "2|4|1|40");
  EXPECT_EQ(Marks("2026年11月"), std::string(29, '0') + "1");
  EXPECT_EQ(Marks("2026年12月"), "1" + std::string(29, '0') + "1");
  EXPECT_EQ(Marks("2027年1月"), "1" + std::string(30, '0'));
  EXPECT_EQ(Ini("签到记录.ini", "记录开始", "日期"), "2026年11月30日");
  // A refused second check-in writes no mark.
  EXPECT_EQ(Reply("签到"), "今天已经在00:01签到过了哦，请明天再来吧！");
  EXPECT_EQ(Marks("2027年1月"), "1" + std::string(30, '0'));
}

TEST_F(CheckInPlusTest, TheCheckInDayStartsAtTheSetHour) {
  Set("签到日开始小时", "4");
  Bind("s2", "222222");
  struct Case {
    int month, day, hour, minute;
    const char* sender;
    const char* reply;
  };
  const Case cases[] = {
      {12, 30, 23, 59, "s1", "1|1|1|10"},
      // after midnight the day file is new ("签到总人数" starts again), but the check-in day is
      // still the 30th
      {12, 31, 0, 1, "s1", "今天已经在23:59签到过了哦，请明天再来吧！"},
      {12, 31, 0, 1, "s2", "1|1|1|10"},
      {12, 31, 3, 59, "s1", "今天已经在23:59签到过了哦，请明天再来吧！"},
      // the set hour starts the 31st
      {12, 31, 4, 0, "s1", "2|2|2|20"},
      {12, 31, 4, 0, "s2", "2|2|3|20"},
      // the first minute of the new year belongs to the 31st; s2 checks in for it
      {1, 1, 0, 1, "s1", "今天已经在04:00签到过了哦，请明天再来吧！"},
      {1, 1, 3, 59, "s2", "今天已经在04:00签到过了哦，请明天再来吧！"},
      {1, 1, 4, 0, "s2", "3|3|1|30"},
  };
  for (const Case& c : cases) {
    At(c.month == 1 ? 2027 : 2026, c.month, c.day, c.hour, c.minute);
    EXPECT_EQ(Reply("签到", c.sender), c.reply)
        << c.month << "/" << c.day << " " << c.hour << ":" << c.minute << " " << c.sender;
  }
  // s2's check-in at 00:01 on the 31st counted for the 30th.
  EXPECT_EQ(Marks("2026年12月", "222222"), std::string(29, '0') + "11");
  EXPECT_EQ(Marks("2026年12月"), std::string(29, '0') + "11");
  EXPECT_EQ(Marks("2027年1月", "222222"), "1" + std::string(30, '0'));
  EXPECT_EQ(Marks("2027年1月"), "<none>");
}

TEST_F(CheckInPlusTest, AtHourZeroTheDayFileStillDecides) {
  // With the day starting at midnight the day's mark decides as it always did: a mark written
  // by hand refuses the check-in even though the history has none.
  At(2026, 12, 10, 9, 0);
  SetIni("当天数据删除.ini", "签到情况", kUser, "已签");
  SetIni("上次签到时间.ini", "上次签到时间", kUser, "2026年12月10日7时30分");
  EXPECT_EQ(Reply("签到"), "今天已经在07:30签到过了哦，请明天再来吧！");
  EXPECT_EQ(Marks("2026年12月"), "<none>");
}

class MakeUpTest : public CheckInPlusTest {
 protected:
  void SetUp() override {
    CheckInPlusTest::SetUp();
    Set("补签消耗积分", "30");
    Set("补签每月次数", "2");
    Set("补签天数", "7");
    // Checked in on the 1st, 2nd, 4th and 5th of December; the 3rd missed.
    for (int day : {1, 2, 4, 5}) {
      At(2026, 12, day, 9, 0);
      Say("签到");
    }
    // 40 points; the streak started again on the 4th.
  }
};

TEST_F(MakeUpTest, AMissedDayMadeUpRestoresTheStreakForPointsWithoutAReward) {
  EXPECT_EQ(Ini("连续签到.ini", "连续签到次数", kUser), "2");
  EXPECT_EQ(Reply("补签"),  // the most recent missed day: the 3rd
            "补签成功！\r\n补签日期：2026年12月3日\r\n消耗积分：30\r\n连续签到：5天\r\n"
            "累计签到：5天\r\n剩余积分：10\r\n12月已补签1/2次");
  EXPECT_EQ(Marks("2026年12月"), "11211" + std::string(26, '0'));
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", kUser), "10");
  EXPECT_EQ(Ini("签到总天数.ini", "签到总天数", kUser), "5");
  EXPECT_EQ(Ini("连续签到.ini", "连续签到次数", kUser), "5");
  // The last check-in is still the 5th's; the day's counts are not touched.
  EXPECT_EQ(Ini("上次签到时间.ini", "上次签到时间", kUser), "2026年12月5日9时");
  EXPECT_EQ(Ini("当天数据删除.ini", "签到总人数", "签到总人数"), "1");
  // The next day's check-in goes on with the restored streak.
  At(2026, 12, 6, 9, 0);
  EXPECT_EQ(Reply("签到"), "6|6|1|20");
}

TEST_F(MakeUpTest, YesterdayMadeUpBeforeTodaysCheckInCarriesTheStreakOn) {
  At(2026, 12, 7, 10, 0);  // the 6th missed
  SetIni("积分数据.ini", "积分数量", kUser, "100");
  EXPECT_EQ(Reply("补签12月6日"),
            "补签成功！\r\n补签日期：2026年12月6日\r\n消耗积分：30\r\n连续签到：3天\r\n"
            "累计签到：5天\r\n剩余积分：70\r\n12月已补签1/2次");
  EXPECT_EQ(Ini("连续签到.ini", "连续签到时间", kUser), "2026年12月6日");
  EXPECT_EQ(Reply("签到"), "4|6|1|80");
}

TEST_F(MakeUpTest, EachRefusalSaysWhyAndChangesNothing) {
  At(2026, 12, 6, 9, 0);
  SetIni("积分数据.ini", "积分数量", kUser, "100");
  Say("补签12月3日");  // the month's first make-up
  struct Case {
    const char* text;
    const char* reply;  // nullptr: no reply
  };
  const Case cases[] = {
      {"补签", "最近7天没有漏签的日子，无需补签！"},
      {"补签12月6日", "今天还可以直接签到，不能补签哦！"},
      {"补签2026年12月7日", "不能补签还没到的日子！"},
      {"补签12月7日", "不能补签还没到的日子！"},
      {"补签12月3日", "12月3日已经补签过了！"},
      {"补签2026-12-4", "12月4日已经签到过了，无需补签！"},
      {"补签11月30日", "签到记录从2026年12月1日开始，更早的日子无法补签！"},
      {"补签11月28日", "只能补签最近7天内的日子！"},
      {"补签13月1日", "补签日期看不懂！\r\n例如：补签 或 补签12月3日"},
      {"补签12月32日", "补签日期看不懂！\r\n例如：补签 或 补签12月3日"},
      {"补签卡是什么", nullptr},
  };
  // A message with a check-in word is a check-in, even after "补签" and a day.
  EXPECT_EQ(Reply("补签12月4日签到"), "6|6|1|80");
  for (const Case& c : cases) {
    const auto replies = Say(c.text);
    if (c.reply) {
      EXPECT_EQ(replies, std::vector<std::string>{c.reply}) << c.text;
    } else {
      EXPECT_TRUE(replies.empty()) << c.text;
    }
  }
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", kUser), "80");
  EXPECT_EQ(Marks("2026年12月"), "112111" + std::string(25, '0'));
  EXPECT_EQ(Ini("签到总天数.ini", "签到总天数", kUser), "6");
}

TEST_F(MakeUpTest, TheMonthlyLimitAndTheBalanceAreCheckedBeforeAnythingIsWritten) {
  At(2026, 12, 9, 9, 0);  // the 6th, 7th and 8th missed
  // Too few points: refused with the points reply, the day stays missed.
  SetIni("积分数据.ini", "积分数量", kUser, "29");
  EXPECT_EQ(Reply("补签"), "你的积分不足【30】可以打卡签到获得积分！\r\n剩余积分：29");
  EXPECT_EQ(Marks("2026年12月"), "11011" + std::string(26, '0'));
  SetIni("积分数据.ini", "积分数量", kUser, "100");
  EXPECT_TRUE(Reply("补签").starts_with("补签成功！\r\n补签日期：2026年12月8日\r\n"));
  EXPECT_TRUE(Reply("补签7日").starts_with("补签成功！\r\n补签日期：2026年12月7日\r\n"));
  EXPECT_EQ(Reply("补签"), "12月的补签次数已用完（每月2次）！");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", kUser), "40");
  EXPECT_EQ(Marks("2026年12月"), "11011022" + std::string(23, '0'));
}

TEST_F(MakeUpTest, WithoutACostTheWordIsNoCommand) {
  Set("补签消耗积分", "0");
  At(2026, 12, 6, 9, 0);
  EXPECT_TRUE(Say("补签").empty());
  EXPECT_TRUE(Say("补签12月3日").empty());
  EXPECT_EQ(Marks("2026年12月"), "11011" + std::string(26, '0'));
}

TEST_F(CheckInPlusTest, AStreakMilestonePaysItsBonusOnceNamedAfterTheTemplate) {
  Set("连续签到奖励", "2=50#3=100#2=999#x=5");
  struct Case {
    int day;
    const char* reply;
  };
  const Case cases[] = {
      {1, "1|1|1|10"},
      {2, "2|2|1|70\r\n连续签到2天奖励：+50积分"},
      {3, "3|3|1|180\r\n连续签到3天奖励：+100积分"},
      {4, "4|4|1|190"},  // the next day: no bonus again
      // a day missed: the streak starts again and reaches the milestone again
      {6, "1|5|1|200"},
      {7, "2|6|1|260\r\n连续签到2天奖励：+50积分"},
  };
  for (const Case& c : cases) {
    At(2026, 12, c.day, 9, 0);
    EXPECT_EQ(Reply("签到"), c.reply) << c.day;
  }
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", kUser), "260");
}

TEST_F(CheckInPlusTest, TheBonusLineFollowsTheCardsText) {
  Set("连续签到奖励", "1=5");
  SetIni("机器设置.ini", "签到发送模式", "模式", "卡片");
  At(2026, 12, 1, 9, 0);
  Host().GroupMessage("g1", "s1", "签到");
  std::vector<std::string> cards;
  for (const auto& r : TakeRequests())
    if (r.code == 39) cards.push_back(r.fields[4]);
  EXPECT_EQ(cards, std::vector<std::string>{"1|1|1|15\r\n连续签到1天奖励：+5积分"});
}

TEST_F(CheckInPlusTest, TheCalendarShowsTheMonthsMarksAtTheirCells) {
  Set("补签消耗积分", "5");
  for (int day : {2, 3, 5}) {
    At(2026, 12, day, 9, 0);
    Say("签到");
  }
  At(2026, 12, 7, 9, 0);
  Say("补签4日");
  Host().GroupMessage("g1", "s1", "月历");
  std::string path;
  for (const auto& r : TakeRequests()) {
    if (r.code == 34 && r.fields.size() > 4) {
      EXPECT_EQ(r.fields[3], "2026年12月签到月历");
      path = r.fields[4];
    }
  }
  ASSERT_TRUE(path.ends_with(".png")) << path;
  const auto picture = image::DecodePicture(ReadFileBytes(PathFromGbk(path)));
  ASSERT_TRUE(picture);
  CalendarSheet sheet;  // the grid of December 2026
  sheet.year = 2026;
  sheet.month = 12;
  const struct {
    int day;
    CalendarDayState state;
  } cells[] = {{1, CalendarDayState::kUnknown},   {2, CalendarDayState::kCheckedIn},
               {3, CalendarDayState::kCheckedIn}, {4, CalendarDayState::kMadeUp},
               {5, CalendarDayState::kCheckedIn}, {6, CalendarDayState::kMissed},
               {8, CalendarDayState::kFuture}};
  for (const auto& c : cells) {
    const CellRect cell = CalendarCell(sheet, c.day);
    EXPECT_EQ(picture->Pixel(cell.x + 2, cell.y + 2) & 0xFFFFFF, StateColour(c.state)) << c.day;
  }
  // Another month by its number; a month that cannot be read gets the usage reply.
  Host().GroupMessage("g1", "s1", "月历11月");
  bool november = false;
  for (const auto& r : TakeRequests())
    november = november || (r.code == 34 && r.fields[3] == "2026年11月签到月历");
  EXPECT_TRUE(november);
  EXPECT_EQ(Reply("月历13"), "月份看不懂！\r\n例如：月历 或 月历12月 或 月历2026年12月");
  EXPECT_TRUE(Say("月历是什么").empty());
}

}  // namespace
}  // namespace razi::test
