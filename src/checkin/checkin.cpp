#include "checkin/checkin.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "checkin/checkin_calendar.h"
#include "checkin/checkin_history.h"
#include "checkin/checkin_reply.h"
#include "checkin/checkin_settings.h"
#include "checkin/make_up.h"
#include "checkin/points.h"
#include "checkin/streak.h"
#include "common/number.h"
#include "common/random.h"
#include "common/text.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "store/usage_stats.h"
#include "web/network_clock.h"

namespace razi {
namespace {

// The stored whole number of a setting or record; 0 when missing or not a number.
std::int64_t StoredNumber(std::string_view file, std::string_view section, std::string_view key) {
  return ParseLeadingInteger(IniStore::ReadValue(file, section, key, "0")).value_or(0);
}

// Marks the user's check-in for today in one step under the store's lock, so two messages of the
// same user handled at the same moment cannot both check in. False when already checked in.
bool ClaimTodaysCheckIn(const std::string& user) {
  bool already = false;
  IniStore::UpdateValue(kDailyFile, kCheckInMarkSection, user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          already = old == kCheckInSignedMark;
                          if (already) return std::nullopt;
                          return std::string(kCheckInSignedMark);
                        });
  return !already;
}

// "今天已经在08:05签到过了哦，请明天再来吧！", the time of the first check-in of the day.
std::string AlreadyCheckedInText(const std::string& user) {
  std::string stored = IniStore::ReadValue(kLastCheckInFile, kLastCheckInSection, user, "00:00");
  char clock[8] = "00:00";
  if (auto moment = ParseDateTimeText(stored)) {
    std::snprintf(clock, sizeof clock, "%02d:%02d", moment->hour % 100, moment->minute % 100);
  }
  return "今天已经在" + std::string(clock) + "签到过了哦，请明天再来吧！";
}

// A counter of the check-in records raised by one; the stored value when it cannot be raised.
std::int64_t Raise(std::string_view file, std::string_view section, std::string_view key) {
  return AddToCounter(file, section, key).value_or(ReadCounter(file, section, key));
}

// Claims the check-in of the member's check-in day. With the day starting at midnight the day's
// mark "签到情况" decides, as it always did, and the history follows it; with a later start hour
// the history decides, because the day file is cleared at midnight while the check-in day goes
// on until that hour. False when the member already checked in that day.
bool ClaimCheckInDay(const std::string& user, DayNumber day, int start_hour) {
  if (start_hour == 0) {
    if (!ClaimTodaysCheckIn(user)) return false;
    MarkDay(user, day, DayMark::kCheckedIn);
  } else {
    if (MarkDay(user, day, DayMark::kCheckedIn) != MarkResult::kMarked) return false;
    IniStore::WriteValue(kDailyFile, kCheckInMarkSection, user, kCheckInSignedMark);
  }
  NoteHistoryStart(day);
  return true;
}

// The streak after this check-in at `now`; writes it and both moments of the check-in. Returns
// the streak and the stored text of the check-in's moment.
std::pair<std::int64_t, std::string> RecordStreak(const std::string& user, const DateTime& now) {
  std::optional<std::string> last;
  {
    auto streaks = IniStore::Document(kStreakFile);
    if (auto found = streaks->Find(kStreakTimeSection, user)) last = std::string(*found);
  }
  const std::int64_t streak =
      NextStreak(last, StoredNumber(kStreakFile, kStreakCountSection, user), now);
  IniStore::WriteValue(kStreakFile, kStreakCountSection, user, DecimalText(streak));
  IniStore::WriteValue(kStreakFile, kStreakTimeSection, user, DateTimeText(now));
  const std::string stamp = DateTimeText(StampNow());
  IniStore::WriteValue(kLastCheckInFile, kLastCheckInSection, user, stamp);
  return {streak, stamp};
}

// A random reward between the operator's two bounds, both included: a bound below 0 counts as
// 0, swapped bounds are put in order, missing bounds read 0.
std::int64_t DrawReward() {
  std::int64_t low = std::max<std::int64_t>(0, StoredNumber(kSettingsFile, "签到奖励", "积分"));
  std::int64_t high = std::max<std::int64_t>(0, StoredNumber(kSettingsFile, "签到奖励", "积分1"));
  if (low > high) std::swap(low, high);
  return low == high ? low : RandomInt(low, high);
}

}  // namespace

void DailyCheckIn(const GroupMessage& message) {
  if (!Contains(message.text, "打卡") && !Contains(message.text, "签到")) {
    // A message with a check-in word is a check-in, whatever else it says.
    if (!MakeUpCheckIn(message)) CheckInCalendar(message);
    return;
  }
  if (message.text == "签到排行") return;  // the check-in leaderboard
  const std::string& user = message.user;
  const CheckInSettings settings = ReadCheckInSettings();
  const DateTime now = StampNow();

  if (!ClaimCheckInDay(user, CheckInDayOf(now, settings.day_start_hour), settings.day_start_hour)) {
    std::string reply = AlreadyCheckedInText(user);
    SendReply(message.context, message.group, reply);
    return;
  }

  CheckInResult result;
  result.today_count = Raise(kDailyFile, kTodayCheckInsSection, kTodayCheckInsSection);
  result.group_count = Raise(kDailyFile, kTodayGroupCheckInsSection, message.group);
  result.total_days = Raise(kCheckInDaysFile, kCheckInDaysSection, user);
  std::tie(result.streak, result.checked_in_at) = RecordStreak(user, now);

  // The reward and a streak milestone's bonus go into the balance in one locked step.
  result.reward = DrawReward();
  result.streak_bonus = MilestoneBonus(settings.milestones, result.streak);
  const auto paid = CheckedAdd(result.reward, result.streak_bonus);
  if (auto balance = paid ? AddPoints(user, *paid) : std::nullopt) {
    result.balance = *balance;
  } else {
    // A balance at the top of the 64-bit range takes no more; the reply shows no reward.
    result.reward = 0;
    result.streak_bonus = 0;
    result.balance = GetPoints(user);
  }

  SendCheckInReply(message, result);
}

}  // namespace razi
