#include "checkin/make_up.h"

#include <optional>
#include <string>

#include "checkin/checkin.h"
#include "checkin/checkin_dates.h"
#include "checkin/checkin_history.h"
#include "checkin/checkin_settings.h"
#include "checkin/points.h"
#include "common/number.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "store/usage_stats.h"
#include "web/network_clock.h"

namespace razi {
namespace {

constexpr std::string_view kWord = "补签";

// The text after a command word when the message is that command: the word alone or followed by
// a digit. nullopt for any other message.
std::optional<std::string_view> Argument(std::string_view text, std::string_view word) {
  if (!text.starts_with(word)) return std::nullopt;
  text.remove_prefix(word.size());
  if (!text.empty() && (text[0] < '0' || text[0] > '9')) return std::nullopt;
  return text;
}

// Checked-in or made-up days in a row ending with `last`, going back no further than `first`.
std::int64_t RunEndingAt(std::string_view user, DayNumber last, DayNumber first) {
  std::int64_t run = 0;
  std::string marks;
  int marks_year = 0, marks_month = 0;
  for (DayNumber day = last; day >= first; --day) {
    const CalendarDay d = CalendarDayOf(day);
    if (d.year != marks_year || d.month != marks_month) {
      marks = MonthMarks(user, d.year, d.month);
      marks_year = d.year;
      marks_month = d.month;
    }
    if (marks[static_cast<std::size_t>(d.day - 1)] == static_cast<char>(DayMark::kNone)) break;
    ++run;
  }
  return run;
}

// The streak after making up `day`, and writes it. The streak belongs to the member's latest
// check-in day L (of the stored streak moment). A day after L joins the run when it is the day
// after L (else it starts a run of 1) and becomes the streak's moment, at the start of the day, so
// that the next day's check-in goes on with it. A day before L that closes the only gap between
// itself and L joins the run, with the run that ended the day before it when the stored streak
// had started again after the gap; any other day leaves the streak as it is.
std::int64_t RestoreStreak(std::string_view user, DayNumber day, const CheckInSettings& settings,
                           DayNumber history_start) {
  const std::string key(user);
  std::optional<DateTime> last_moment;
  {
    auto streaks = IniStore::Document(kStreakFile);
    if (auto found = streaks->Find(kStreakTimeSection, key))
      last_moment = ParseDateTimeText(*found);
  }
  const std::int64_t stored =
      ParseLeadingInteger(IniStore::ReadValue(kStreakFile, kStreakCountSection, key, "0"))
          .value_or(0);
  std::int64_t streak = stored;
  if (!last_moment || day > CheckInDayOf(*last_moment, settings.day_start_hour)) {
    const bool follows =
        last_moment && day == CheckInDayOf(*last_moment, settings.day_start_hour) + 1;
    streak = follows ? CheckedAdd(stored, 1).value_or(stored) : 1;
    IniStore::WriteValue(kStreakFile, kStreakTimeSection, key,
                         DateTimeText(DayStart(day, settings.day_start_hour)));
  } else {
    const DayNumber last = CheckInDayOf(*last_moment, settings.day_start_hour);
    const std::int64_t after = last - day;  // days from the day after `day` to L
    if (RunEndingAt(user, last, day + 1) == after) {
      // The stored streak started again after the gap unless it is longer than the days since.
      const std::int64_t before = stored <= after ? RunEndingAt(user, day - 1, history_start) : 0;
      // A hand-edited streak at the top of the range stays as it is.
      const auto joined = CheckedAdd(stored, 1);
      streak = joined ? CheckedAdd(*joined, before).value_or(stored) : stored;
    }
  }
  if (streak != stored)
    IniStore::WriteValue(kStreakFile, kStreakCountSection, key, DecimalText(streak));
  return streak;
}

// The latest day in the window without a mark.
std::optional<DayNumber> LatestMissedDay(std::string_view user, DayNumber today, DayNumber first) {
  for (DayNumber day = today - 1; day >= first; --day) {
    if (MarkOf(user, day) == DayMark::kNone) return day;
  }
  return std::nullopt;
}

std::string ShortDayText(DayNumber day) {
  const CalendarDay d = CalendarDayOf(day);
  return std::to_string(d.month) + "月" + std::to_string(d.day) + "日";
}

}  // namespace

bool MakeUpCheckIn(const GroupMessage& message) {
  const auto argument = Argument(message.text, kWord);
  if (!argument) return false;
  const CheckInSettings settings = ReadCheckInSettings();
  if (settings.make_up_cost <= 0) return false;  // no make-up: the word is no command
  const std::string& user = message.user;
  auto reply = [&](std::string text) {
    SendReply(message.context, message.group, text);
    return true;
  };

  const DayNumber today = CheckInDayOf(StampNow(), settings.day_start_hour);
  const std::string window = std::to_string(settings.make_up_window);
  const std::optional<DayNumber> start = HistoryStart();
  if (!start) return reply("还没有签到记录，没有可以补签的日子！");
  if (*start >= today) return reply("签到记录从今天才开始，没有可以补签的日子！");
  const DayNumber first = std::max(*start, today - settings.make_up_window);

  DayNumber day = 0;
  if (argument->empty()) {
    const auto missed = LatestMissedDay(user, today, first);
    if (!missed) return reply("最近" + window + "天没有漏签的日子，无需补签！");
    day = *missed;
  } else {
    const auto named = ParseDayArgument(*argument, today);
    if (!named) return reply("补签日期看不懂！\r\n例如：补签 或 补签12月3日");
    day = *named;
    if (day == today) return reply("今天还可以直接签到，不能补签哦！");
    if (day > today) return reply("不能补签还没到的日子！");
    if (day < today - settings.make_up_window)
      return reply("只能补签最近" + window + "天内的日子！");
    if (day < *start) return reply("签到记录从" + DayText(*start) + "开始，更早的日子无法补签！");
  }

  const CalendarDay d = CalendarDayOf(day);
  const std::string per_month = std::to_string(settings.make_ups_per_month);
  switch (MarkDay(user, day, DayMark::kMadeUp, settings.make_ups_per_month)) {
    case MarkResult::kAlreadyMarked:
      return reply(ShortDayText(day) + (MarkOf(user, day) == DayMark::kMadeUp
                                            ? "已经补签过了！"
                                            : "已经签到过了，无需补签！"));
    case MarkResult::kMonthlyLimit:
      return reply(std::to_string(d.month) + "月的补签次数已用完（每月" + per_month + "次）！");
    case MarkResult::kMarked:
      break;
  }
  const PointsCharge charge = ChargePoints(user, settings.make_up_cost);
  if (!charge.paid) {
    UnmarkDay(user, day);
    return reply(LackOfPointsText(settings.make_up_cost, charge.balance));
  }
  const std::int64_t total =
      AddToCounter(kCheckInDaysFile, kCheckInDaysSection, user)
          .value_or(ReadCounter(kCheckInDaysFile, kCheckInDaysSection, user));
  const std::int64_t streak = RestoreStreak(user, day, settings, *start);
  return reply("补签成功！\r\n补签日期：" + DayText(day) + "\r\n消耗积分：" +
               DecimalText(settings.make_up_cost) + "\r\n连续签到：" + DecimalText(streak) +
               "天\r\n累计签到：" + DecimalText(total) + "天\r\n剩余积分：" +
               DecimalText(charge.balance) + "\r\n" + std::to_string(d.month) + "月已补签" +
               std::to_string(MadeUpDays(user, d.year, d.month)) + "/" + per_month + "次");
}

}  // namespace razi
