/*
 * Parses the day and month arguments of the make-up and calendar commands. Split cuts the text
 * into runs of digits, each closed by one known mark or by the end. The two parsers choose a form
 * by the number of parts and their marks, and fill a missing year or month from `today`. Each
 * result is then checked against real calendar days and months.
 */
#include "checkin/checkin_dates.h"

#include <string>
#include <vector>

namespace razi {
namespace {

// The text as numbers, each with the mark that follows it ("" at the end).
struct Part {
  int value = 0;
  int digits = 0;
  std::string mark;
};

// Any character that is neither a digit nor a known mark gives nullopt, as does a mark with no
// digits before it or empty text; "12月3日" becomes {12,"月"} and {3,"日"}.
std::optional<std::vector<Part>> Split(std::string_view text) {
  static constexpr std::string_view kMarks[] = {"年", "月", "日", "号", "-", "."};
  std::vector<Part> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    Part part;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Five or more digits fail, which also keeps the value well inside int.
      if (++part.digits > 4) return std::nullopt;
      part.value = part.value * 10 + (text[i++] - '0');
    }
    if (part.digits == 0) return std::nullopt;
    if (i < text.size()) {
      bool known = false;
      for (std::string_view mark : kMarks) {
        if (text.substr(i).starts_with(mark)) {
          part.mark = std::string(mark);
          i += mark.size();
          known = true;
          break;
        }
      }
      if (!known) return std::nullopt;
    }
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

bool EndMark(const Part& p, std::string_view a, std::string_view b = {}) {
  return p.mark.empty() || p.mark == a || (!b.empty() && p.mark == b);
}

// Rejects days that do not exist, for example year 2025, month 2, day 29, since DaysInMonth gives
// 28.
std::optional<DayNumber> Day(int year, int month, int day) {
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return std::nullopt;
  return DayNumberOf(year, month, day);
}

}  // namespace

std::optional<DayNumber> ParseDayArgument(std::string_view text, DayNumber today) {
  const auto parts = Split(text);
  if (!parts) return std::nullopt;
  const std::vector<Part>& p = *parts;
  const CalendarDay now = CalendarDayOf(today);
  if (p.size() == 3) {
    const bool chinese = p[0].mark == "年" && p[1].mark == "月" && EndMark(p[2], "日", "号");
    // Both separators must be the same and the day takes no mark, so "2026-12.3" and "2026-12-3日"
    // both fail.
    const bool dashed =
        p[0].mark == p[1].mark && (p[0].mark == "-" || p[0].mark == ".") && p[2].mark.empty();
    if (p[0].digits != 4 || !(chinese || dashed)) return std::nullopt;
    return Day(p[0].value, p[1].value, p[2].value);
  }
  if (p.size() == 2) {
    const bool chinese = p[0].mark == "月" && EndMark(p[1], "日", "号");
    const bool dashed = (p[0].mark == "-" || p[0].mark == ".") && p[1].mark.empty();
    if (p[0].digits > 2 || !(chinese || dashed)) return std::nullopt;
    // This year's day, unless that lies more than half a year ahead: then last year's.
    int year = now.year;
    // For example, with today 2026-01-10 and "12月25日", 2026-12-25 lies about 349 days ahead, more
    // than 183, so 2025-12-25 is taken.
    if (const auto ahead = Day(year, p[0].value, p[1].value); ahead && *ahead > today + 183) --year;
    if (auto day = Day(year, p[0].value, p[1].value)) return day;
    if (p[0].value == 2 && p[1].value == 29) {  // the latest 29 February
      // A 29 February in a non-leap year looks back up to eight years, so in 2026 it finds 2024.
      for (int back = year - 1; back >= year - 8; --back)
        if (auto day = Day(back, 2, 29)) return day;
    }
    return std::nullopt;
  }
  if (p[0].digits > 2 || !EndMark(p[0], "日", "号")) return std::nullopt;
  int year = now.year, month = now.month;
  // Walks back month by month, at most twelve times. With today 2026-03-15 and "31", March 31 is
  // skipped as after today and February as having no 31st, giving 2026-01-31.
  for (int back = 0; back < 12; ++back) {
    if (auto day = Day(year, month, p[0].value); day && *day <= today) return day;
    if (--month == 0) {
      month = 12;
      --year;
    }
  }
  return std::nullopt;
}

std::optional<CalendarMonth> ParseMonthArgument(std::string_view text, DayNumber today) {
  const auto parts = Split(text);
  if (!parts) return std::nullopt;
  const std::vector<Part>& p = *parts;
  const CalendarDay now = CalendarDayOf(today);
  CalendarMonth month;
  if (p.size() == 2) {
    const bool chinese = p[0].mark == "年" && EndMark(p[1], "月");
    const bool dashed = (p[0].mark == "-" || p[0].mark == ".") && p[1].mark.empty();
    if (p[0].digits != 4 || !(chinese || dashed)) return std::nullopt;
    month = {p[0].value, p[1].value};
  } else if (p.size() == 1 && p[0].digits <= 2 && EndMark(p[0], "月")) {
    // A month after today's month belongs to last year: in March 2026, "5月" gives 2025-05. A month
    // such as 13 or 0 fails the range check below.
    month = {p[0].value <= now.month ? now.year : now.year - 1, p[0].value};
  } else {
    return std::nullopt;
  }
  if (month.year < 1970 || month.year > 9999 || month.month < 1 || month.month > 12)
    return std::nullopt;
  return month;
}

}  // namespace razi
