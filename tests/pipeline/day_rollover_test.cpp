// The day and month rollover through the exports, the fake service's "Date" header driving the
// clock.
#include <gtest/gtest.h>

#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

class DayRolloverTest : public PluginTest {
 protected:
  // Caching seconds are set to 0, so every message asks the fake service for the time. s1 is bound
  // to 123456. TakeRequests drops the host requests made during setup, so LoggedMonthChange sees
  // only what the test itself causes.
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    SetIni("机器设置.ini", "网络时间", "缓存秒数", "0");
    Bind("s1", "123456");
    TakeRequests();
  }
  // The time service answers with this "Date" header from now on.
  void ServerDate(const std::string& date) {
    web_.AnswerDate("/", date);
  }
  // One group message from s1 in g1, run through the whole pipeline, including the rollover.
  void Message() { Host().GroupMessage("g1", "s1", "你好"); }
  // One file that counts as a day file, plus the daily message counter set to 7. Each message that
  // is handled adds one to that counter, so the tests can see whether the counter was reset.
  void PutDayFiles() {
    SetIni("游戏限制次数.ini", "扔瓶子", "123456", "2");
    SetIni("当天数据删除.ini", "今日处理消息", "数量", "7");
  }
  // Two files that count as month files. They must be gone after a month change and kept
  // otherwise.
  void PutMonthFiles() {
    SetIni("本月漂流瓶被捡次数.ini", "被捡次数", "1001", "3");
    SetIni("本月许愿瓶被捡次数.ini", "被捡次数", "1", "1");
  }
  // A log entry reaches the host as a code 1 request with its text in field 2. Because
  // TakeRequests consumes the requests, a second call only sees entries logged after the first
  // call.
  bool LoggedMonthChange() {
    for (const auto& r : TakeRequests())
      if (r.code == 1 && r.fields[2] == "删除月时间") return true;
    return false;
  }

  FakeWebService web_;
};

// With no stored date, the first reading is only recorded. 06:05:30 GMT is 14:05 on 21 November in
// China, so the day is 21 and the month is 11. No file is deleted, and the counter goes from 7 to
// 8.
TEST_F(DayRolloverTest, FirstMessageEverRecordsTheDateAndDeletesNothing) {
  PutDayFiles();
  PutMonthFiles();
  ServerDate("Tue, 21 Nov 2023 06:05:30 GMT");
  Message();
  EXPECT_EQ(Ini("全局时间.ini", "基础调控", "时间"), "21");
  EXPECT_EQ(Ini("全局时间.ini", "基础调控", "月时间"), "11");
  EXPECT_TRUE(DataFileExists("游戏限制次数.ini"));
  EXPECT_EQ(Ini("当天数据删除.ini", "今日处理消息", "数量"), "8");
  EXPECT_TRUE(DataFileExists("本月漂流瓶被捡次数.ini"));
  EXPECT_FALSE(LoggedMonthChange());
}

// The day files are deleted before this message is counted. So the counter starts again at 1, s1
// is marked as today's user, and the month files stay.
TEST_F(DayRolloverTest, ANewDayDeletesTheDayFilesBeforeTheMessageIsCounted) {
  SetIni("全局时间.ini", "基础调控", "时间", "20");
  SetIni("全局时间.ini", "基础调控", "月时间", "11");
  PutDayFiles();
  PutMonthFiles();
  // 16:30 UTC on the 20th is 00:30 on the 21st in China.
  ServerDate("Mon, 20 Nov 2023 16:30:00 GMT");
  Message();
  EXPECT_EQ(Ini("全局时间.ini", "基础调控", "时间"), "21");
  EXPECT_FALSE(DataFileExists("游戏限制次数.ini"));
  EXPECT_EQ(Ini("当天数据删除.ini", "今日处理消息", "数量"), "1");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日使用用户", "s1"), "真");
  EXPECT_TRUE(DataFileExists("本月漂流瓶被捡次数.ini"));
  Message();
  EXPECT_EQ(Ini("当天数据删除.ini", "今日处理消息", "数量"), "2");
}

// 02:00 GMT on 1 December is 10:00 on 1 December in China. The month goes from 11 to 12, the day
// and month files are deleted, and the deletion is logged.
TEST_F(DayRolloverTest, ANewMonthDeletesTheMonthFilesAndLogsIt) {
  SetIni("全局时间.ini", "基础调控", "时间", "30");
  SetIni("全局时间.ini", "基础调控", "月时间", "11");
  PutDayFiles();
  PutMonthFiles();
  ServerDate("Fri, 01 Dec 2023 02:00:00 GMT");
  Message();
  EXPECT_EQ(Ini("全局时间.ini", "基础调控", "时间"), "1");
  EXPECT_EQ(Ini("全局时间.ini", "基础调控", "月时间"), "12");
  EXPECT_FALSE(DataFileExists("游戏限制次数.ini"));
  EXPECT_FALSE(DataFileExists("本月漂流瓶被捡次数.ini"));
  EXPECT_FALSE(DataFileExists("本月许愿瓶被捡次数.ini"));
  EXPECT_TRUE(LoggedMonthChange());
}

// Only the day number is compared for the day files. The stored day is 5 and the reading is day 5
// too, so they stay and the counter goes from 7 to 8. The month goes from 10 to 11, so the month
// files go.
TEST_F(DayRolloverTest, TheSameDayNumberAMonthLaterKeepsTheDayFiles) {
  SetIni("全局时间.ini", "基础调控", "时间", "5");
  SetIni("全局时间.ini", "基础调控", "月时间", "10");
  PutDayFiles();
  PutMonthFiles();
  ServerDate("Sunday, 05-Nov-23 08:00:00 GMT");  // the older RFC 850 form
  Message();
  EXPECT_TRUE(DataFileExists("游戏限制次数.ini"));
  EXPECT_EQ(Ini("当天数据删除.ini", "今日处理消息", "数量"), "8");
  EXPECT_FALSE(DataFileExists("本月漂流瓶被捡次数.ini"));
  EXPECT_EQ(Ini("全局时间.ini", "基础调控", "月时间"), "11");
}

// Each of these cases gives no reading: an empty header, text that is not a date, a date that
// cannot exist, and a port where nothing listens. In every case the stored day and month stay and
// no file is deleted. Yet all four messages are still counted, 7 + 4 = 11.
TEST_F(DayRolloverTest, WithoutANetworkReadingNothingChanges) {
  SetIni("全局时间.ini", "基础调控", "时间", "5");
  SetIni("全局时间.ini", "基础调控", "月时间", "10");
  PutDayFiles();
  PutMonthFiles();
  for (const char* broken : {"", "yesterday", "Sun, 31 Feb 2023 08:00:00 GMT"}) {
    ServerDate(broken);
    Message();
  }
  PointServicesAt("http://127.0.0.1:1");
  Message();
  EXPECT_EQ(Ini("全局时间.ini", "基础调控", "时间"), "5");
  EXPECT_EQ(Ini("全局时间.ini", "基础调控", "月时间"), "10");
  EXPECT_TRUE(DataFileExists("游戏限制次数.ini"));
  EXPECT_TRUE(DataFileExists("本月漂流瓶被捡次数.ini"));
  EXPECT_EQ(Ini("当天数据删除.ini", "今日处理消息", "数量"), "11");
}

TEST_F(DayRolloverTest, AReadingIsKeptForTheConfiguredSeconds) {
  ServerDate("Tue, 21 Nov 2023 06:05:30 GMT");
  // Counts the HEAD requests to "/", which are the time readings.
  auto heads = [&] {
    int n = 0;
    for (const auto& r : web_.Requests()) n += r.method == "HEAD" && r.Path() == "/";
    return n;
  };
  Message();
  Message();
  EXPECT_EQ(heads(), 2) << "0 seconds: the service is asked for every message";
  // The setting is raised after two readings. The reading taken by the last message is still
  // fresh, so the next three messages make no request.
  SetIni("机器设置.ini", "网络时间", "缓存秒数", "60");
  Message();
  Message();
  Message();
  EXPECT_EQ(heads(), 2) << "the reading of the last message answers the next ones";
}

// A service that gives no reading is not asked again by every message (each ask may wait for a
// whole time-out); with 0 seconds it is.
TEST_F(DayRolloverTest, AFailedReadingIsNotAskedForAgainAtOnce) {
  auto heads = [&] {
    int n = 0;
    for (const auto& r : web_.Requests()) n += r.method == "HEAD" && r.Path() == "/";
    return n;
  };
  // The empty "Date" header gives a failed reading. With 60 seconds, three messages make one
  // request. After the setting drops to 0, each of the next two messages asks again, so the total
  // is 3.
  ServerDate("");
  SetIni("机器设置.ini", "网络时间", "缓存秒数", "60");
  Message();
  Message();
  Message();
  EXPECT_EQ(heads(), 1);
  SetIni("机器设置.ini", "网络时间", "缓存秒数", "0");
  Message();
  Message();
  EXPECT_EQ(heads(), 3);
}

}  // namespace
}  // namespace razi::test
