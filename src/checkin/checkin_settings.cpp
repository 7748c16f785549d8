/*
 * Reads the check-in settings from the extra settings file, each number through ExtraSettingNumber
 * with its default and allowed range. It also parses the streak reward list into milestones in the
 * order they are written.
 */
#include "checkin/checkin_settings.h"

#include <string>

#include "store/extra_settings.h"
#include "store/ini_store.h"

namespace razi {
namespace {

// A whole number of 1 to 18 digits, blanks around it allowed; 0 when it is none.
std::int64_t PositiveNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // At most 18 digits keeps the value below the int64 limit. A sign or any other character gives
  // 0, which callers treat as invalid.
  if (text.empty() || text.size() > 18) return 0;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::vector<StreakMilestone> ParseStreakMilestones(std::string_view text) {
  std::vector<StreakMilestone> milestones;
  while (!text.empty()) {
    const std::size_t end = text.find('#');
    const std::string_view entry = text.substr(0, end);
    // After the last entry the rest becomes empty, which ends the loop; empty entries from "##"
    // have no '=' and are skipped.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    const std::int64_t streak = PositiveNumber(entry.substr(0, equals));
    const std::int64_t bonus = PositiveNumber(entry.substr(equals + 1));
    // For example, "7=20#30=100#7=50#x" gives {7,20} and {30,100}: the second 7 already has a
    // bonus, and "x" has no '='. Testing with MilestoneBonus works because no stored bonus is 0.
    if (streak == 0 || bonus == 0 || MilestoneBonus(milestones, streak) != 0) continue;
    milestones.push_back({streak, bonus});
  }
  return milestones;
}

std::int64_t MilestoneBonus(const std::vector<StreakMilestone>& milestones, std::int64_t streak) {
  for (const StreakMilestone& m : milestones) {
    if (m.streak == streak) return m.bonus;
  }
  return 0;
}

CheckInSettings ReadCheckInSettings() {
  const std::string_view section = kCheckInExtraSection;
  CheckInSettings s;
  s.day_start_hour = static_cast<int>(ExtraSettingNumber(section, kDayStartHourKey, 0, 0, 23));
  s.make_up_cost = ExtraSettingNumber(section, kMakeUpCostKey, 0, 0, 1'000'000'000'000'000);
  s.make_ups_per_month =
      static_cast<int>(ExtraSettingNumber(section, kMakeUpPerMonthKey, 3, 0, 31));
  s.make_up_window = static_cast<int>(ExtraSettingNumber(section, kMakeUpWindowKey, 7, 1, 366));
  s.milestones = ParseStreakMilestones(
      IniStore::ReadValue(kExtraSettingsFile, section, kStreakRewardsKey, ""));
  return s;
}

}  // namespace razi
