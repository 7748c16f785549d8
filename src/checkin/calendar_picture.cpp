/*
 * Lays out and draws a month's check-in calendar: a title, a line with the streak, total days and
 * balance, a weekday header, a seven-column grid of day cells coloured by DayState, and a legend.
 * CalendarCell places each day from the month's first weekday. Rows gives the number of week rows,
 * so the picture's height follows how many rows the month needs.
 */
#include "checkin/calendar_picture.h"

#include <string>

#include "common/number.h"
#include "image/canvas.h"

namespace razi {
namespace {

constexpr int kWidth = 600;
constexpr int kCell = 76;
constexpr int kPitch = 80;
// Centres the grid: seven pitches less the last gap make 7*80-4 = 556 pixels, so the grid starts
// at (600-556)/2 = 22.
constexpr int kGridLeft = (kWidth - (7 * kPitch - (kPitch - kCell))) / 2;
constexpr int kGridTop = 176;
constexpr int kLegendHeight = 64;
constexpr const char* kFace = "微软雅黑";
constexpr std::uint32_t kTodayFrame = 0x1E88E5;

int FirstWeekday(const CalendarSheet& sheet) {
  return CalendarDayOf(DayNumberOf(sheet.year, sheet.month, 1)).weekday;
}

// Example: a 31-day month whose first day falls in column 5 needs (5+31+6)/7 = 6 rows.
int Rows(const CalendarSheet& sheet) {
  return (FirstWeekday(sheet) + DaysInMonth(sheet.year, sheet.month) + 6) / 7;
}

const char* StateLabel(CalendarDayState state) {
  switch (state) {
    case CalendarDayState::kCheckedIn:
      return "已签";
    case CalendarDayState::kMadeUp:
      return "补签";
    case CalendarDayState::kMissed:
      return "漏签";
    case CalendarDayState::kToday:
      return "今天";
    case CalendarDayState::kUnknown:
    case CalendarDayState::kFuture:
      return "";
  }
  return "";
}

void CentredText(image::Canvas& canvas, double centre_x, double top, const std::string& text) {
  canvas.DrawText(centre_x - canvas.TextWidth(text) / 2, top, text);
}

}  // namespace

CalendarDayState DayState(const CalendarSheet& sheet, int day) {
  // A day past the end of the marks string reads as unmarked; the unsigned cast also sends day 0
  // or below past the end.
  const char mark = static_cast<std::size_t>(day - 1) < sheet.marks.size()
                        ? sheet.marks[static_cast<std::size_t>(day - 1)]
                        : static_cast<char>(DayMark::kNone);
  // Stored marks win over the date, so a checked-in or made-up day keeps its colour even when it
  // is today; only unmarked days are judged against today and the history start.
  if (mark == static_cast<char>(DayMark::kCheckedIn)) return CalendarDayState::kCheckedIn;
  if (mark == static_cast<char>(DayMark::kMadeUp)) return CalendarDayState::kMadeUp;
  const DayNumber number = DayNumberOf(sheet.year, sheet.month, day);
  if (number > sheet.today) return CalendarDayState::kFuture;
  if (number == sheet.today) return CalendarDayState::kToday;
  // Without a known history start, every unmarked past day is grey rather than missed.
  if (!sheet.history_start || number < *sheet.history_start) return CalendarDayState::kUnknown;
  return CalendarDayState::kMissed;
}

std::uint32_t StateColour(CalendarDayState state) {
  switch (state) {
    case CalendarDayState::kCheckedIn:
      return 0x4CAF50;  // green
    case CalendarDayState::kMadeUp:
      return 0xFFA726;  // orange
    case CalendarDayState::kMissed:
      return 0xEF9A9A;  // pale red
    case CalendarDayState::kUnknown:
      return 0xD5D5D5;  // grey
    case CalendarDayState::kToday:
      return 0xFFFFFF;  // white in a blue frame
    case CalendarDayState::kFuture:
      return 0xF3F3F3;  // faint grey
  }
  return 0xFFFFFF;
}

CellRect CalendarCell(const CalendarSheet& sheet, int day) {
  // Example: with first weekday 3, day 10 is slot 12, which is row 1 and column 5, so x = 22+400 =
  // 422 and y = 176+80 = 256.
  const int slot = FirstWeekday(sheet) + day - 1;
  return {kGridLeft + slot % 7 * kPitch, kGridTop + slot / 7 * kPitch, kCell, kCell};
}

image::Picture CalendarPicture(const CalendarSheet& sheet) {
  const int height = kGridTop + Rows(sheet) * kPitch + kLegendHeight;
  image::Canvas canvas(kWidth, height, 0xFFFFFF);
  canvas.SetTextBackgroundTransparent(true);

  canvas.SetFont(kFace, 24);
  CentredText(canvas, kWidth / 2.0, 14,
              std::to_string(sheet.year) + "年" + std::to_string(sheet.month) + "月 签到月历");
  canvas.SetFont(kFace, 18);
  CentredText(canvas, kWidth / 2.0, 70,
              "连续签到" + DecimalText(sheet.streak) + "天   累计" + DecimalText(sheet.total_days) +
                  "天   积分" + DecimalText(sheet.balance));
  canvas.FillRect(kGridLeft, 112, 7 * kPitch - (kPitch - kCell), 2, 0xBDBDBD);

  static constexpr const char* kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
  canvas.SetFont(kFace, 15);
  for (int i = 0; i < 7; ++i)
    CentredText(canvas, kGridLeft + i * kPitch + kCell / 2.0, 128, kWeekdays[i]);

  const int days = DaysInMonth(sheet.year, sheet.month);
  for (int day = 1; day <= days; ++day) {
    const CalendarDayState state = DayState(sheet, day);
    const CellRect cell = CalendarCell(sheet, day);
    // Today is a blue square with a white square drawn 4 pixels inside it, which leaves a blue
    // frame.
    if (state == CalendarDayState::kToday) {
      canvas.FillRect(cell.x, cell.y, cell.width, cell.height, kTodayFrame);
      canvas.FillRect(cell.x + 4, cell.y + 4, cell.width - 8, cell.height - 8, StateColour(state));
    } else {
      canvas.FillRect(cell.x, cell.y, cell.width, cell.height, StateColour(state));
    }
    canvas.SetFont(kFace, 20);
    CentredText(canvas, cell.x + cell.width / 2.0, cell.y + 8, std::to_string(day));
    canvas.SetFont(kFace, 11);
    CentredText(canvas, cell.x + cell.width / 2.0, cell.y + 48, StateLabel(state));
  }

  // The legend under the grid.
  const int legend_top = kGridTop + Rows(sheet) * kPitch + 14;
  static constexpr CalendarDayState kLegend[] = {
      CalendarDayState::kCheckedIn, CalendarDayState::kMadeUp, CalendarDayState::kMissed,
      CalendarDayState::kUnknown};
  static constexpr const char* kLegendText[] = {"已签到", "补签", "漏签", "无记录"};
  canvas.SetFont(kFace, 14);
  // The legend shows four states, spaced 140 pixels apart; today and future days have no entry.
  for (int i = 0; i < 4; ++i) {
    const int x = kGridLeft + i * 140;
    canvas.FillRect(x, legend_top, 28, 28, StateColour(kLegend[i]));
    canvas.DrawText(x + 36, legend_top + 1, kLegendText[i]);
  }
  return std::move(canvas).TakePicture();
}

}  // namespace razi
