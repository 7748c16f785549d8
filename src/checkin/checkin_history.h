// The check-in history: which days of each month a member checked in or made up, in
// "签到记录.ini". One section per month ("2026年12月"), one key per UserQQ; the value holds one
// character per day of the month ("0" none, "1" checked in, "2" made up), for example
// "0110000000000000000000000000021" (days 2, 3 and 31). Section "记录开始" key "日期" holds the
// first day the history knows (the day of the first check-in it recorded); earlier days are
// unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/date_time_text.h"

namespace razi {

inline constexpr std::string_view kCheckInHistoryFile = "签到记录.ini";
inline constexpr std::string_view kHistoryStartSection = "记录开始";
inline constexpr std::string_view kHistoryStartKey = "日期";

// A calendar day, counted in days since 1970-01-01.
using DayNumber = std::int64_t;
DayNumber DayNumberOf(int year, int month, int day);
struct CalendarDay {
  int year = 0, month = 0, day = 0;
  int weekday = 0;  // 0 = Sunday
};
CalendarDay CalendarDayOf(DayNumber day);
// "2026年12月3日"
std::string DayText(DayNumber day);
// The first moment of a check-in day: the day at its start hour.
DateTime DayStart(DayNumber day, int start_hour);

// The check-in day a moment belongs to: its date, or the day before for a moment before the
// start hour.
DayNumber CheckInDayOf(const DateTime& moment, int start_hour);

enum class DayMark : char { kNone = '0', kCheckedIn = '1', kMadeUp = '2' };

// The member's marks of one month, one character per day of the month ("0" for a day without a
// record); a stored value of another length or with other characters is read as far as it goes.
std::string MonthMarks(std::string_view user, int year, int month);
DayMark MarkOf(std::string_view user, DayNumber day);

// Marks a day that has no mark yet, in one step under the store's lock. With `monthly_limit`
// at 0 or more, a day is marked only while the month holds fewer made-up days than that. The
// result says what was found.
enum class MarkResult { kMarked, kAlreadyMarked, kMonthlyLimit };
MarkResult MarkDay(std::string_view user, DayNumber day, DayMark mark, int monthly_limit = -1);
// Takes a mark away again (a make-up whose points could not be taken).
void UnmarkDay(std::string_view user, DayNumber day);
// Made-up days in the month.
int MadeUpDays(std::string_view user, int year, int month);

// The first day of the history; nullopt before any check-in was recorded.
std::optional<DayNumber> HistoryStart();
// Records `day` as the first day when no first day is recorded yet.
void NoteHistoryStart(DayNumber day);

}  // namespace razi
