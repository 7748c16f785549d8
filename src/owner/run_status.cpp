/*
 * Gathers the figures of the owner's run-status report and lays them out as one chat text: running
 * time from the start time to the local clock, processor load from two samples of the system's
 * processor times, memory use, free disk space, and the daily and total counters kept in the
 * settings files. The processor figure keeps the last sample in one mutex-guarded object shared by
 * all callers, so each report measures the load since the previous one. ResetProcessorSample drops
 * that sample, and the next call then takes a fresh pair 800 ms apart.
 */
#include "owner/run_status.h"

#include <cmath>
#include <mutex>
#include <optional>

#include "common/number.h"
#include "games/delay_pumping.h"
#include "host/plugin.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "store/date_time_text.h"
#include "store/usage_stats.h"
#include "web/http_client.h"

namespace razi {
namespace {

constexpr std::int64_t kFirstSampleGapMs = 800;

struct ProcessorSample {
  std::mutex lock;
  std::optional<platform::ProcessorTimes> last;
};

// Function-local static, so it is built on first use and its construction is thread-safe.
ProcessorSample& KeptSample() {
  static ProcessorSample sample;
  return sample;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so the leap day falls at the end of a year. Tracing 1970-01-01 gives
  // y = 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Local wall-clock seconds with no time zone involved; only the difference of two such values is
// used.
std::int64_t SecondsOf(const platform::LocalDateTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
             86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

std::string Stored(std::string_view file, std::string_view section, std::string_view key) {
  return IniStore::ReadValue(file, section, key, "0");
}

}  // namespace

std::string RunningTimeText(std::int64_t seconds) {
  const std::int64_t parts[] = {seconds / 86400, seconds % 86400 / 3600, seconds % 3600 / 60,
                                seconds % 60};
  const char* const units[] = {"天", "时", "分", "秒"};
  std::string text;
  for (int i = 0; i < 4; ++i)
    if (parts[i] != 0) text += DecimalText(parts[i]) + units[i];
  return text;
}

std::int64_t RunningSeconds() {
  const platform::LocalDateTime& start = StartTime();
  if (start.year == 0) return 0;  // never enabled
  const std::int64_t seconds = SecondsOf(platform::LocalNow()) - SecondsOf(start);
  // A clock set back before the start yields the size of the gap rather than a negative time.
  return seconds < 0 ? -seconds : seconds;
}

int ProcessorLoadPercent() {
  ProcessorSample& kept = KeptSample();
  std::unique_lock guard(kept.lock);
  std::optional<platform::ProcessorTimes> before = kept.last;
  if (!before) {
    before = platform::ReadProcessorTimes();
    if (!before) return -1;
    // The lock is released during the wait so other callers and ResetProcessorSample are not held
    // up; the two samples are then about 800 ms apart.
    guard.unlock();
    DelayPumping(kFirstSampleGapMs, kMilliseconds);
    guard.lock();
  }
  const auto now = platform::ReadProcessorTimes();
  if (!now) return -1;
  // Stored for the next call, which measures from this sample.
  kept.last = now;
  if (now->total <= before->total) return 0;
  const double total = static_cast<double>(now->total - before->total);
  const double idle = static_cast<double>(now->idle >= before->idle ? now->idle - before->idle : 0);
  // Busy share of the elapsed time: a total delta of 1000 with 250 idle gives 75. No elapsed time
  // gives 0, and unreadable times give -1.
  const double busy = 100.0 - idle * 100.0 / total;
  return static_cast<int>(std::lround(busy < 0 ? 0 : busy));
}

void ResetProcessorSample() {
  std::lock_guard guard(KeptSample().lock);
  KeptSample().last.reset();
}

int MemoryLoadPercent() {
  const auto memory = platform::ReadPhysicalMemory();
  if (!memory || memory->total_mb == 0) return -1;
  // For example, 8000 MB total with 2000 MB available gives 75.
  const double used =
      1.0 - static_cast<double>(memory->available_mb) / static_cast<double>(memory->total_mb);
  return static_cast<int>(std::lround(used * 100.0));
}

std::int64_t FreeDiskGigabytes() {
  const auto kilobytes = platform::FreeSystemDiskKilobytes();
  if (!kilobytes) return 0;
  // Kilobytes to gigabytes, rounded: 52428800 gives 50. Unknown space reads as 0.
  return static_cast<std::int64_t>(std::llround(static_cast<double>(*kilobytes) / 1048576.0));
}

std::string RunStatusText() {
  const std::string star = EmojiText("\\u2b50");
  const std::string sparkle = EmojiText("\\u2728");
  const std::int64_t joined = ReadCounter(kSettingsFile, kStatsSection, kGroupJoinedKey);
  const std::int64_t left = ReadCounter(kSettingsFile, kStatsSection, kGroupLeftKey);
  // Both are 64-bit counters; a difference beyond the range cannot occur from real counting.
  const std::int64_t kept_groups = CheckedAdd(joined, left == INT64_MIN ? 0 : -left).value_or(0);

  std::string text = " >>>>>运行☆状态<<<<<\r\n\r\n";
  text += EmojiText("\\ud83d\\udd35") + "运行时长：" + RunningTimeText(RunningSeconds()) + "\r\n";
  // A failed reading shows as -1%.
  text += EmojiText("\\ud83d\\udcbb") + "CPU用率：" + DecimalText(ProcessorLoadPercent()) + "%\r\n";
  text += EmojiText("\\u2699") + "内存用率：" + DecimalText(MemoryLoadPercent()) + "%\r\n";
  text +=
      EmojiText("\\ud83d\\udcc2") + "磁盘剩余：" + DecimalText(FreeDiskGigabytes()) + "G\r\n\r\n";
  // A counter missing from its file reads as 0 through Stored.
  text += star + "今日注册：" + Stored(kDailyFile, "今日注册", "数量") + "\r\n";
  text += star + "今日用户：" +
          DecimalText(IniStore::CountEntries(kDailyFile, kTodayUsersSection)) + "\r\n";
  text += star + "今日群聊：" +
          DecimalText(IniStore::CountEntries(kDailyFile, kTodayGroupsSection)) + "\r\n";
  text += star + "今日进群：" + Stored(kDailyFile, kStatsSection, kGroupJoinedKey) + "\r\n";
  text += star + "今日退群：" + Stored(kDailyFile, kStatsSection, kGroupLeftKey) + "\r\n";
  text += star + "今日消息：" + Stored(kDailyFile, "今日处理消息", "数量") + "\r\n\r\n";
  text += sparkle + "累计注册：" + Stored(kSettingsFile, "服务器人数", "注册人数") + "\r\n";
  text += sparkle + "累计进群：" + Stored(kSettingsFile, kStatsSection, kGroupJoinedKey) + "\r\n";
  text += sparkle + "累计退群：" + Stored(kSettingsFile, kStatsSection, kGroupLeftKey) + "\r\n";
  text += sparkle + "留存群聊：" + DecimalText(kept_groups) + "\r\n";
  text +=
      sparkle + "累计消息：" + Stored(kSettingsFile, "总处理消息", "数量") + "\r\n____________\r\n";
  text += EmojiText("\\ud83d\\udd52") + DateTimeText(FromLocal(platform::LocalNow())) + "\r\n";
  text += EmojiText("\\ud83d\\udcac") + web::RandomOneLiner();
  return text;
}

}  // namespace razi
