// The month calendar picture of "月历": the month's grid with each day's check-in state in its
// colour, the streak, the total days and the balance; drawn with the canvas and its font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "checkin/checkin_history.h"
#include "image/picture.h"

namespace razi {

struct CalendarSheet {
  int year = 0, month = 0;
  std::string marks;                       // MonthMarks of the member
  DayNumber today = 0;                     // the current check-in day
  std::optional<DayNumber> history_start;  // days before it are unknown
  std::int64_t streak = 0, total_days = 0, balance = 0;
};

enum class CalendarDayState { kCheckedIn, kMadeUp, kMissed, kUnknown, kToday, kFuture };
CalendarDayState DayState(const CalendarSheet& sheet, int day);

// Fill colours (0xRRGGBB) of the states.
std::uint32_t StateColour(CalendarDayState state);

struct CellRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// Where a day of the month is drawn.
CellRect CalendarCell(const CalendarSheet& sheet, int day);

image::Picture CalendarPicture(const CalendarSheet& sheet);

}  // namespace razi
