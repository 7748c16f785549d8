/*
 * Writes and reads back the stored long text of a moment, and writes the short display text.
 * Parsing takes each number with its unit in order, then rejects any moment that DaysInMonth or
 * the clock ranges do not allow.
 */
#include "store/date_time_text.h"

#include <cstdio>

namespace razi {

DateTime FromLocal(const platform::LocalDateTime& local) {
  return DateTime{local.year, local.month, local.day, local.hour, local.minute, local.second};
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Gregorian rule: 1900 is not leap because it is divisible by 100, while 2000 is leap because it
  // is divisible by 400.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string DateTimeText(const DateTime& m) {
  std::string text =
      std::to_string(m.year) + "年" + std::to_string(m.month) + "月" + std::to_string(m.day) + "日";
  // Each later part is written only when it or a part after it is nonzero, so 14:00:30 still
  // writes its hour, a minute of 0 and its second.
  if (m.hour == 0 && m.minute == 0 && m.second == 0) return text;
  text += std::to_string(m.hour) + "时";
  if (m.minute == 0 && m.second == 0) return text;
  text += std::to_string(m.minute) + "分";
  if (m.second == 0) return text;
  return text + std::to_string(m.second) + "秒";
}

namespace {

// Reads digits followed by `unit`; advances `text` past both.
bool Take(std::string_view& text, std::string_view unit, int& out) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Four digits at most, so the value cannot overflow an int; the unit must follow the digits
  // directly.
  if (digits == 0 || digits > 4 || text.substr(digits, unit.size()) != unit) return false;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) value = value * 10 + (text[i] - '0');
  out = value;
  text.remove_prefix(digits + unit.size());
  return true;
}

}  // namespace

std::optional<DateTime> ParseDateTimeText(std::string_view text) {
  DateTime m;
  if (!Take(text, "年", m.year) || !Take(text, "月", m.month) || !Take(text, "日", m.day)) {
    return std::nullopt;
  }
  // Hour, minute and second may each appear only after the one before it; an hour written as 0 is
  // accepted here even though DateTimeText would leave it out.
  if (!text.empty()) {
    if (!Take(text, "时", m.hour)) return std::nullopt;
    if (!text.empty()) {
      if (!Take(text, "分", m.minute)) return std::nullopt;
      if (!text.empty() && !Take(text, "秒", m.second)) return std::nullopt;
    }
  }
  if (!text.empty()) return std::nullopt;
  if (m.year < 1 || m.month < 1 || m.month > 12 || m.day < 1 ||
      m.day > DaysInMonth(m.year, m.month) || m.hour > 23 || m.minute > 59 || m.second > 59) {
    return std::nullopt;
  }
  return m;
}

std::string ShortTimeText(const DateTime& m) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%d/%d %02d:%02d", m.year, m.month, m.day, m.hour, m.minute);
  return buf;
}

}  // namespace razi
