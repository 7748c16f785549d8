// The dates a member may write after "补签" and "月历" (the message text has no blanks or "/").
#pragma once

#include <optional>
#include <string_view>

#include "checkin/checkin_history.h"

namespace razi {

// A day: "2026年12月3日", "12月3日", "12月3", "3日", "3号", "3", "2026-12-3", "12-3",
// "2026.12.3", "12.3" ("日" or "号" at the end). Without a year: this year's day, or last year's
// when this year's lies more than half a year after `today` (the latest 29 February for "2月29日"
// in another year). Without a month: the latest such day not after `today`. nullopt when the text
// is no such day or the day does not exist.
std::optional<DayNumber> ParseDayArgument(std::string_view text, DayNumber today);

struct CalendarMonth {
  int year = 0, month = 0;
};
// A month: "2026年12月", "2026年12", "2026-12", "2026.12", "12月", "12". Without a year the
// latest such month not after the month of `today`. nullopt when the text is no such month.
std::optional<CalendarMonth> ParseMonthArgument(std::string_view text, DayNumber today);

}  // namespace razi
