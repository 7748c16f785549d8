// The group pipeline: text preparation, the handler chain, contained failures, the stopwatch.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/plugin.h"
#include "games/game_dispatcher.h"
#include "menus/usage_tips.h"
#include "pipeline/current_context.h"
#include "pipeline/day_rollover.h"
#include "pipeline/group_pipeline.h"
#include "pipeline/stopwatch.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/core_fixture.h"
#include "support/temp_dir.h"

namespace razi {
namespace {

// A record of handler calls shared by the test handlers. SetUp clears it before every test.
std::vector<std::string> g_calls;

void RecordCleaned(const GroupMessage& m) { g_calls.push_back("cleaned:" + m.text); }
void RecordRaw(const GroupMessage& m) { g_calls.push_back("raw:" + m.raw); }
void RecordUser(const GroupMessage& m) { g_calls.push_back("user:" + m.user + "@" + m.group); }
// Throws a std::exception, so the log line carries its message.
void Throws(const GroupMessage&) { throw std::runtime_error("boom"); }
// Throws something that is not a std::exception, so the log line has only the slot name.
void ThrowsAnything(const GroupMessage&) { throw 42; }

class GroupPipelineTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // u1 is bound to 10001. The pipeline hands handlers the bound QQ as the user, which RecordUser
    // shows.
    g_calls.clear();
    IniStore::WriteValue("用户绑定QQ.ini", "绑定的QQ", "u1", "10001");
  }
};

TEST_F(GroupPipelineTest, HandlersSeeTheCleanedAndTheRawText) {
  const HandlerSlot chain[] = {{"a", RecordCleaned}, {"b", RecordRaw}, {"c", RecordUser}};
  // Slashes and ASCII spaces are removed from the cleaned text, and the tab stays. The raw text
  // reaches the handlers unchanged. The pipeline returns 0.
  EXPECT_EQ(RunGroupPipeline(host_.NextContext(), "g1", "u1", "签 到/ \t", chain), 0);
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"cleaned:签到\t", "raw:签 到/ \t", "user:10001@g1"}));
}

TEST_F(GroupPipelineTest, EverySlotRunsInOrderAndEmptySlotsAreSkipped) {
  // A slot with a null handler is passed over without a call and without a log line.
  const HandlerSlot chain[] = {{"a", RecordCleaned}, {"empty", nullptr}, {"b", RecordCleaned}};
  RunGroupPipeline(host_.NextContext(), "g", "u1", "x", chain);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"cleaned:x", "cleaned:x"}));
}

TEST_F(GroupPipelineTest, AThrowingHandlerIsContainedLoggedAndTheChainGoesOn) {
  const HandlerSlot chain[] = {
      {"first", Throws}, {"second", ThrowsAnything}, {"third", RecordCleaned}};
  // Both throws are caught inside the pipeline, and the third slot still runs. The three log lines
  // are the two handler errors, in slot order, and then the elapsed-time line that the pipeline
  // writes last.
  EXPECT_EQ(RunGroupPipeline(host_.NextContext(), "g", "u1", "x", chain), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"cleaned:x"}));
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[严重]处理器出错>first>boom");
  EXPECT_EQ(lines[1], "[严重]处理器出错>second");
  EXPECT_EQ(lines[2].rfind("消息处理耗时>", 0), 0u);
}

TEST_F(GroupPipelineTest, TheChainKeepsItsSlotsInTheirFixedOrder) {
  const char* const names[] = {"每日换日", "每日签到", "漂流瓶",   "许愿瓶",   "语音命令", "视频命令",
                               "图片命令", "小游戏",   "排行榜",   "查询命令", "游戏查询", "个人信息",
                               "主人命令", "菜单",     "卡片测试", "使用提示"};
  const auto chain = GroupHandlerChain();
  // The chain has exactly 16 named slots, and the names are compared by position.
  ASSERT_EQ(chain.size(), std::size(names));
  for (std::size_t i = 0; i < chain.size(); ++i) EXPECT_STREQ(chain[i].name, names[i]) << i;
  // The slots wired to the handlers that exist; slots of features still to come may be wired
  // later without changing this check.
  EXPECT_EQ(chain[0].handler, &DailyRollover);
  EXPECT_EQ(chain[7].handler, &GameDispatcher);
  EXPECT_EQ(chain[15].handler, &UsageTips);
}

TEST(StopwatchTest, ElapsedTexts) {
  struct Case {
    double ms;
    const char* text;
  };
  // Units of zero are left out, so 2000 ms is "2秒". 61500.25 ms is 1 min + 1 s + 500.25 ms. Whole
  // days are cut off: 86400007 ms leaves 7 ms. Milliseconds are rounded to four decimals, so
  // 0.00001 becomes 0 and gives "".
  const Case cases[] = {
      {2000, "2秒"},
      {61500.25, "1分1秒500.25毫秒"},
      {1025.5, "1秒25.5毫秒"},
      {0, ""},
      {3600000, "1时"},
      {86400000 + 7, "7毫秒"},   // whole days are dropped
      {0.123456, "0.1235毫秒"},  // four decimals
      {0.00001, ""},             // rounds to nothing
      {3723004.5, "1时2分3秒4.5毫秒"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatElapsed(c.ms), c.text) << c.ms;
}

// Waits (busy, on the stopwatch's own counter) until the counter moved on.
void LetTheCounterMove() {
  // PerformanceCounter is the counter the stopwatch reads. Spinning until it changes makes two
  // starts in a row land on different counter values.
  const std::int64_t start = platform::PerformanceCounter();
  while (platform::PerformanceCounter() == start) {
  }
}

TEST(StopwatchTest, NamesNeverStartedHaveNoTime) {
  // A name that was never started has no time, and its elapsed text is empty.
  EXPECT_EQ(StopwatchMilliseconds("从未开始"), std::nullopt);
  EXPECT_EQ(StopwatchElapsed("从未开始"), "");
  StopwatchStart("started-once");
  EXPECT_EQ(StopwatchMilliseconds("Started-once"), std::nullopt);  // names compare exactly
  ASSERT_NE(StopwatchMilliseconds("started-once"), std::nullopt);
  EXPECT_GE(*StopwatchMilliseconds("started-once"), 0.0);
}

TEST(StopwatchTest, TheEmptyNameIsTheDefaultTimer) {
  // The empty name and "耗时" refer to the same timer, so starting one makes both readable.
  StopwatchStart("");
  EXPECT_NE(StopwatchMilliseconds("耗时"), std::nullopt);
  EXPECT_NE(StopwatchMilliseconds(""), std::nullopt);
}

TEST(StopwatchTest, RestartingMeasuresFromTheRestart) {
  StopwatchStart("restarted");
  LetTheCounterMove();
  StopwatchStart("later");
  LetTheCounterMove();
  // Starting a name again replaces its start point and does not add a second one. So "restarted"
  // is now younger than "later".
  StopwatchStart("restarted");  // now started after "later"
  const double restarted = *StopwatchMilliseconds("restarted");
  const double later = *StopwatchMilliseconds("later");
  EXPECT_LT(restarted, later);
}

TEST(CleanMessageTextTest, RemovesSlashesAndAsciiSpacesOnly) {
  EXPECT_EQ(CleanMessageText("/签 到"), "签到");
  // The tab, CR, LF and the full-width space are all kept. Only the ASCII space and '/' are
  // removed.
  EXPECT_EQ(CleanMessageText("a\tb\r\n　c"), "a\tb\r\n　c");
  // When the text is only slashes and spaces, nothing is left.
  EXPECT_EQ(CleanMessageText(" / / "), "");
}

}  // namespace
}  // namespace razi
