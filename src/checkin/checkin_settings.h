// razi's own check-in settings, in "附加设置.ini" [签到]; every key missing (or not a whole number
// in its range) reads as its default, and at the defaults the check-in is the standard one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace razi {

inline constexpr std::string_view kCheckInExtraSection = "签到";
inline constexpr std::string_view kDayStartHourKey = "签到日开始小时";  // 0..23, default 0
inline constexpr std::string_view kMakeUpCostKey = "补签消耗积分";      // default 0: no make-up
inline constexpr std::string_view kMakeUpPerMonthKey = "补签每月次数";  // default 3
inline constexpr std::string_view kMakeUpWindowKey = "补签天数";        // default 7
inline constexpr std::string_view kStreakRewardsKey = "连续签到奖励";   // "7=20#30=100"

struct StreakMilestone {
  std::int64_t streak = 0;
  std::int64_t bonus = 0;
};

struct CheckInSettings {
  int day_start_hour = 0;                   // the check-in day starts at this hour (China time)
  std::int64_t make_up_cost = 0;            // points a make-up costs; 0 turns the make-up off
  int make_ups_per_month = 3;               // make-ups of the days of one month
  int make_up_window = 7;                   // how many days back a make-up may reach
  std::vector<StreakMilestone> milestones;  // in the order written, each streak once
};

CheckInSettings ReadCheckInSettings();

// "7=20#30=100": entries separated by "#", each a streak and its bonus, both whole numbers above
// 0 (at most 18 digits); malformed entries and a second entry of the same streak are skipped.
std::vector<StreakMilestone> ParseStreakMilestones(std::string_view text);
// The bonus of the milestone equal to `streak`; 0 when it is none.
std::int64_t MilestoneBonus(const std::vector<StreakMilestone>& milestones, std::int64_t streak);

}  // namespace razi
