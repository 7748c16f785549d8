/*
 * Answers the calendar command. It works out the check-in day now, takes the month from the
 * argument or from that day, and gathers the member's marks, streak, total days and points into a
 * CalendarSheet. It then draws the sheet and sends it as a PNG picture. A month that cannot be
 * parsed gets a usage reply and a failed file write gets a failure reply, and both still return
 * true as handled.
 */
#include "checkin/checkin_calendar.h"

#include <string>

#include "checkin/calendar_picture.h"
#include "checkin/checkin.h"
#include "checkin/checkin_dates.h"
#include "checkin/checkin_history.h"
#include "checkin/checkin_settings.h"
#include "checkin/points.h"
#include "delivery/media.h"
#include "pipeline/reply.h"
#include "store/usage_stats.h"
#include "web/network_clock.h"

namespace razi {
namespace {

constexpr std::string_view kWord = "月历";

}  // namespace

bool CheckInCalendar(const GroupMessage& message) {
  std::string_view argument = message.text;
  if (!argument.starts_with(kWord)) return false;
  argument.remove_prefix(kWord.size());
  // Only the bare word, or the word followed by a digit, is the command, so "月历abc" returns false
  // and is left to other handlers.
  if (!argument.empty() && (argument[0] < '0' || argument[0] > '9')) return false;

  const CheckInSettings settings = ReadCheckInSettings();
  CalendarSheet sheet;
  // This is the check-in day rather than the calendar date: with a start hour of 4, a message at
  // 02:00 on the 1st shows the month before.
  sheet.today = CheckInDayOf(StampNow(), settings.day_start_hour);
  if (argument.empty()) {
    const CalendarDay today = CalendarDayOf(sheet.today);
    sheet.year = today.year;
    sheet.month = today.month;
  } else if (const auto month = ParseMonthArgument(argument, sheet.today)) {
    sheet.year = month->year;
    sheet.month = month->month;
  } else {
    std::string usage = "月份看不懂！\r\n例如：月历 或 月历12月 或 月历2026年12月";
    SendReply(message.context, message.group, usage);
    return true;
  }
  sheet.marks = MonthMarks(message.user, sheet.year, sheet.month);
  sheet.history_start = HistoryStart();
  sheet.streak = ReadCounter(kStreakFile, kStreakCountSection, message.user);
  sheet.total_days = ReadCounter(kCheckInDaysFile, kCheckInDaysSection, message.user);
  sheet.balance = GetPoints(message.user);

  // PNG keeps the flat colours and the small digits sharp.
  const std::string path = delivery::NewWorkingFilePath(delivery::MediaKind::kPicture, 0, ".png");
  if (!delivery::WriteWorkingFile(path, image::EncodePng(CalendarPicture(sheet)))) {
    std::string failure = "月历图片生成失败，请稍后再试！";
    SendReply(message.context, message.group, failure);
    return true;
  }
  delivery::SendPictureFile(
      message.context, message.group,
      std::to_string(sheet.year) + "年" + std::to_string(sheet.month) + "月签到月历", path);
  return true;
}

}  // namespace razi
