// The two stored text forms of a moment.
//
// DateTimeText: 2024年9月21日14时5分30秒 — no leading zeros; the time is shortened to hours and
// minutes when the seconds are 0, to hours when minutes and seconds are 0, and left out at
// midnight. ParseDateTimeText reads every such text back.
// ShortTimeText: 2024/9/21 14:05 — shown inside notices and comments, never read back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace razi {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const DateTime&) const = default;
};

DateTime FromLocal(const platform::LocalDateTime& local);

std::string DateTimeText(const DateTime& moment);
// nullopt unless the whole text is a DateTimeText of a real calendar moment.
std::optional<DateTime> ParseDateTimeText(std::string_view text);
std::string ShortTimeText(const DateTime& moment);

int DaysInMonth(int year, int month);

}  // namespace razi
