// The run status report: its counters and the machine figures of the platform layer.
#include <gtest/gtest.h>

#include <regex>

#include "owner/run_status.h"
#include "platform/platform.h"
#include "support/fake_web_service.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

TEST(RunningTimeTextTest, PartsThatAreZeroAreLeftOut) {
  // Parts that are zero are left out: 86400 + 7205 is 1 day, 2 hours, 0 minutes and 5 seconds,
  // giving "1天2时5秒". 0 seconds gives an empty text.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, ""},
      {5, "5秒"},
      {60, "1分"},
      {3600, "1时"},
      {86400 + 7205, "1天2时5秒"},
      {3 * 86400 + 59 * 60 + 1, "3天59分1秒"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(RunningTimeText(seconds), text) << seconds;
}

TEST(MachineFiguresTest, ThePlatformGivesEveryFigure) {
  EXPECT_TRUE(platform::ReadProcessorTimes().has_value());
  EXPECT_TRUE(platform::ReadPhysicalMemory().has_value());
  EXPECT_TRUE(platform::FreeSystemDiskKilobytes().has_value());
  // The memory load is a percentage, so it must lie between 0 and 100.
  const int memory = MemoryLoadPercent();
  EXPECT_GE(memory, 0);
  EXPECT_LE(memory, 100);
}

class RunStatusTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    InProcessPluginTest::SetUp();
    // Resetting the processor sample here and in TearDown means each test starts without an
    // earlier sample, so the first report makes the 800 wait.
    ResetProcessorSample();
    // The last line of the report shows whatever text this service answers.
    web_.AnswerText("/api/za/yiyan.php", platform::GbkToUtf8("一言"));
    PointServicesAt(web_.BaseUrl());
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
    Bind("boss", "900001");
    SetIni("用户使用提示.ini", "提示", "900001", "假");
  }
  void TearDown() override {
    ResetProcessorSample();
    InProcessPluginTest::TearDown();
  }
  FakeWebService web_;
};

TEST_F(RunStatusTest, TheReportShowsTheCountersAndTheMachineFigures) {
  SetIni("当天数据删除.ini", "今日注册", "数量", "3");
  SetIni("当天数据删除.ini", "今日使用用户", "x1", "真");
  SetIni("当天数据删除.ini", "今日使用用户", "x2", "真");
  SetIni("当天数据删除.ini", "数据统计", "加入群聊", "4");
  // A count that is not a number is shown as stored, not as 0.
  SetIni("机器设置.ini", "服务器人数", "注册人数", "abc");  // shown as stored
  SetIni("机器设置.ini", "数据统计", "加入群聊", "3");
  // The groups kept are the groups joined minus the groups left: 3 - 5 = -2.
  SetIni("机器设置.ini", "数据统计", "退出群聊", "5");
  SetIni("机器设置.ini", "总处理消息", "数量", "77");

  auto replies = Say("boss", "运行状态");
  ASSERT_EQ(replies.size(), 1u);
  const std::string& report = replies[0];
  // The first processor reading waits 800 ms for its second sample; the next one does not.
  EXPECT_EQ(waits_, std::vector<std::int64_t>{800});

  // Line by line; "*" marks the lines whose figures come from the machine and the clock.
  // The counting handler runs last: this message is not counted yet.
  const std::vector<std::string> expected = {
      " >>>>>运行☆状态<<<<<",
      "",
      "*[uc=\\ud83d\\udd35]运行时长：(\\d+秒)?",
      "*[uc=\\ud83d\\udcbb]CPU用率：(100|[1-9]?[0-9])%",
      "*[uc=\\u2699]内存用率：(100|[1-9]?[0-9])%",
      "*[uc=\\ud83d\\udcc2]磁盘剩余：[0-9]+G",
      "",
      "[uc=\\u2b50]今日注册：3",
      "[uc=\\u2b50]今日用户：2",
      "[uc=\\u2b50]今日群聊：0",
      "[uc=\\u2b50]今日进群：4",
      "[uc=\\u2b50]今日退群：0",
      "[uc=\\u2b50]今日消息：0",
      "",
      "[uc=\\u2728]累计注册：abc",
      "[uc=\\u2728]累计进群：3",
      "[uc=\\u2728]累计退群：5",
      "[uc=\\u2728]留存群聊：-2",
      "[uc=\\u2728]累计消息：77",
      "____________",
      "*[uc=\\ud83d\\udd52][0-9]{4}年[0-9]+月[0-9]+日.*",
      "[uc=\\ud83d\\udcac]一言",
  };
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    std::size_t end = report.find("\r\n", at);
    // When no "\r\n" is left, `npos` is passed as the length, so the last piece runs to the end of
    // the report.
    lines.push_back(report.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  // The line count is checked first, so the indexed loop below stays inside `expected`.
  ASSERT_EQ(lines.size(), expected.size()) << report;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (expected[i].starts_with("*")) {
      // The emoji tag is literal; the rest is a pattern.
      const std::size_t tag_end = expected[i].find(']') + 1;
      EXPECT_EQ(lines[i].substr(0, tag_end - 1), expected[i].substr(1, tag_end - 1));
      EXPECT_TRUE(
          std::regex_match(lines[i].substr(tag_end - 1), std::regex(expected[i].substr(tag_end))))
          << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected[i]);
    }
  }

  // The second report reuses the stored sample, so no second wait is recorded.
  Say("boss", "运行状态");
  EXPECT_EQ(waits_.size(), 1u);
}

TEST_F(RunStatusTest, AnEmptyDayShowsZeroForEveryTodayLine) {
  auto replies = Say("boss", "运行状态");
  ASSERT_EQ(replies.size(), 1u);
  // On a day with no data, every today line shows 0, and so does the kept-group figure.
  for (const char* line :
       {"今日注册：0\r\n", "今日用户：0\r\n", "今日群聊：0\r\n", "今日进群：0\r\n",
        "今日退群：0\r\n", "今日消息：0\r\n", "留存群聊：0\r\n"})
    EXPECT_NE(replies[0].find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace razi::test
