/*
 * Keeps named start readings of the performance counter in one process-wide vector, guarded by a
 * mutex. Starting a name overwrites its reading, and reading a name turns the counter ticks since
 * then into milliseconds. FormatElapsed renders milliseconds as hours, minutes, seconds and
 * milliseconds. Names are found by a linear search, and rows are never removed.
 */
#include "pipeline/stopwatch.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace razi {
namespace {

struct Row {
  std::string name;
  std::int64_t start = 0;
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Row>& Table() {
  static std::vector<Row> rows;
  return rows;
}

// An empty name and "耗时" share one row.
std::string_view EffectiveName(std::string_view name) { return name.empty() ? "耗时" : name; }

// Plain decimal, at most four decimals, no trailing zeros.
std::string PlainNumber(double value) {
  char buf[64];
  // Trailing zeros are stripped: 500.2500 gives "500.25", 3.0000 gives "3", and "-0.0000" ends as
  // "-0", which becomes "0".
  std::snprintf(buf, sizeof buf, "%.4f", value);
  std::string text = buf;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

void StopwatchStart(std::string_view name) {
  name = EffectiveName(name);
  std::int64_t now = platform::PerformanceCounter();
  std::lock_guard guard(TableLock());
  for (Row& row : Table()) {
    if (row.name == name) {
      row.start = now;
      return;
    }
  }
  Table().push_back({std::string(name), now});
}

std::optional<double> StopwatchMilliseconds(std::string_view name) {
  name = EffectiveName(name);
  // The counter is read before taking the lock, so waiting for the lock does not add to the
  // elapsed time.
  std::int64_t now = platform::PerformanceCounter();
  std::int64_t start = 0;
  {
    std::lock_guard guard(TableLock());
    bool found = false;
    for (const Row& row : Table()) {
      if (row.name == name) {
        start = row.start;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  // Ticks over ticks per second, times 1000: for example 25,000 ticks at 10,000,000 per second
  // give 2.5 ms.
  return static_cast<double>(now - start) / static_cast<double>(platform::PerformanceFrequency()) *
         1000.0;
}

std::string StopwatchElapsed(std::string_view name) {
  std::optional<double> ms = StopwatchMilliseconds(name);
  return ms ? FormatElapsed(*ms) : std::string();
}

std::string FormatElapsed(double ms) {
  // Whole days are dropped by the first fmod. For 3,725,500.25 ms this gives 1 hour, 2 minutes and
  // 5 seconds with a rest of 500.25, so the text is "1时2分5秒500.25毫秒".
  double in_day = std::fmod(ms, 86400000.0);
  double in_hour = std::fmod(in_day, 3600000.0);
  double in_minute = std::fmod(in_hour, 60000.0);
  long long hours = static_cast<long long>(in_day / 3600000.0);
  long long minutes = static_cast<long long>(in_hour / 60000.0);
  long long seconds = static_cast<long long>(in_minute / 1000.0);
  // The rest is rounded to four decimals. A rest that rounds to zero prints no 毫秒 part, so 0 ms
  // gives empty text.
  double rest = std::round(std::fmod(in_minute, 1000.0) * 10000.0) / 10000.0;

  std::string text;
  if (hours != 0) text += std::to_string(hours) + "时";
  if (minutes != 0) text += std::to_string(minutes) + "分";
  if (seconds != 0) text += std::to_string(seconds) + "秒";
  if (std::fabs(rest) > 0.0000001) text += PlainNumber(rest) + "毫秒";
  return text;
}

}  // namespace razi
