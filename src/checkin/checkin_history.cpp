/*
 * Keeps the per-month check-in marks and converts between calendar dates and day numbers. Every
 * read and write of marks goes through Normalised, so a month's marks string always has one
 * character per day of that month and holds only '0', '1' or '2'. That lets callers index it by
 * day minus one. MarkDay and UnmarkDay change the marks inside IniStore::UpdateValue, and the
 * history start is written once and read back as a day number.
 */
#include "checkin/checkin_history.h"

#include <algorithm>

#include "store/http_date.h"
#include "store/ini_store.h"

namespace razi {
namespace {

std::string MonthSection(int year, int month) {
  return std::to_string(year) + "年" + std::to_string(month) + "月";
}

// The stored marks brought to the month's length; anything but "1" and "2" reads as "0".
std::string Normalised(std::string_view stored, int days) {
  std::string marks(static_cast<std::size_t>(days), static_cast<char>(DayMark::kNone));
  for (std::size_t i = 0; i < marks.size() && i < stored.size(); ++i) {
    if (stored[i] == static_cast<char>(DayMark::kCheckedIn) ||
        stored[i] == static_cast<char>(DayMark::kMadeUp))
      marks[i] = stored[i];
  }
  return marks;
}

int CountMadeUp(std::string_view marks) {
  return static_cast<int>(
      std::count(marks.begin(), marks.end(), static_cast<char>(DayMark::kMadeUp)));
}

}  // namespace

// Takes the seconds of the day's midnight and divides by a day's seconds; CalendarDayOf multiplies
// back, so the two functions convert into each other.
DayNumber DayNumberOf(int year, int month, int day) {
  return EpochFromCivil(CivilTime{year, month, day, 0, 0, 0, 0}) / 86400;
}

CalendarDay CalendarDayOf(DayNumber day) {
  const CivilTime t = CivilFromEpoch(day * 86400);
  return {t.year, t.month, t.day, t.weekday};
}

std::string DayText(DayNumber day) {
  const CalendarDay d = CalendarDayOf(day);
  return std::to_string(d.year) + "年" + std::to_string(d.month) + "月" + std::to_string(d.day) +
         "日";
}

DateTime DayStart(DayNumber day, int start_hour) {
  const CalendarDay d = CalendarDayOf(day);
  return {d.year, d.month, d.day, start_hour, 0, 0};
}

// With start_hour 4, 2026-12-03 02:30 belongs to December 2; at start_hour 0 no hour lies below
// it, so the date itself is used.
DayNumber CheckInDayOf(const DateTime& moment, int start_hour) {
  const DayNumber date = DayNumberOf(moment.year, moment.month, moment.day);
  return moment.hour < start_hour ? date - 1 : date;
}

std::string MonthMarks(std::string_view user, int year, int month) {
  return Normalised(IniStore::ReadValue(kCheckInHistoryFile, MonthSection(year, month), user, ""),
                    DaysInMonth(year, month));
}

DayMark MarkOf(std::string_view user, DayNumber day) {
  const CalendarDay d = CalendarDayOf(day);
  return static_cast<DayMark>(
      MonthMarks(user, d.year, d.month)[static_cast<std::size_t>(d.day - 1)]);
}

// The existing-mark check comes before the limit, so a day already marked reports kAlreadyMarked
// even in a full month. The limit counts the made-up days already present, so a limit of 3 with
// three '2' in the month gives kMonthlyLimit. `result` is set inside the updater and read once
// UpdateValue returns.
MarkResult MarkDay(std::string_view user, DayNumber day, DayMark mark, int monthly_limit) {
  const CalendarDay d = CalendarDayOf(day);
  const int days = DaysInMonth(d.year, d.month);
  MarkResult result = MarkResult::kMarked;
  IniStore::UpdateValue(kCheckInHistoryFile, MonthSection(d.year, d.month), user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          std::string marks = Normalised(old.value_or(""), days);
                          char& slot = marks[static_cast<std::size_t>(d.day - 1)];
                          if (slot != static_cast<char>(DayMark::kNone)) {
                            result = MarkResult::kAlreadyMarked;
                            return std::nullopt;
                          }
                          if (monthly_limit >= 0 && CountMadeUp(marks) >= monthly_limit) {
                            result = MarkResult::kMonthlyLimit;
                            return std::nullopt;
                          }
                          slot = static_cast<char>(mark);
                          return marks;
                        });
  return result;
}

void UnmarkDay(std::string_view user, DayNumber day) {
  const CalendarDay d = CalendarDayOf(day);
  const int days = DaysInMonth(d.year, d.month);
  IniStore::UpdateValue(kCheckInHistoryFile, MonthSection(d.year, d.month), user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          // Normalising here also brings a stored value of another length to the
                          // month's length while the day is cleared.
                          std::string marks = Normalised(old.value_or(""), days);
                          marks[static_cast<std::size_t>(d.day - 1)] =
                              static_cast<char>(DayMark::kNone);
                          return marks;
                        });
}

int MadeUpDays(std::string_view user, int year, int month) {
  return CountMadeUp(MonthMarks(user, year, month));
}

std::optional<DayNumber> HistoryStart() {
  const auto start = ParseDateTimeText(
      IniStore::ReadValue(kCheckInHistoryFile, kHistoryStartSection, kHistoryStartKey, ""));
  // Text that does not parse as a date-time reads as no start.
  if (!start) return std::nullopt;
  return DayNumberOf(start->year, start->month, start->day);
}

void NoteHistoryStart(DayNumber day) {
  IniStore::UpdateValue(kCheckInHistoryFile, kHistoryStartSection, kHistoryStartKey,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          // A start that parses is kept, so later calls never move it; missing or
                          // unparseable text is replaced with this day.
                          if (old && ParseDateTimeText(*old)) return std::nullopt;
                          return DayText(day);
                        });
}

}  // namespace razi
