// razi's settings of the sea ("附加设置.ini" [漂流瓶]) and the two files they rely on: the group
// each bottle was thrown in, and the group each member wrote in last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace razi {

// "大海范围": "全部" (default), "本群优先", "仅本群"; any other text reads as "全部".
inline constexpr std::string_view kSeaScopeKey = "大海范围";
// "本群优先比例": the share, in percent, of "本群优先" picks drawn from the group (default 70).
inline constexpr std::string_view kGroupShareKey = "本群优先比例";
// "不重复捡瓶": "真" turns it on (default "假").
inline constexpr std::string_view kNoRepeatKey = "不重复捡瓶";
// "漂流瓶保留天数": bottles thrown longer ago are not picked (default 0: kept for ever).
inline constexpr std::string_view kKeepDaysKey = "漂流瓶保留天数";
inline constexpr std::int64_t kMostKeepDays = 100 * 366;  // a larger number reads as 0
inline constexpr std::int64_t kDefaultGroupShare = 70;  // "本群优先比例" when unset or unreadable

// The group each bottle was thrown in: key = bottle number, value = GroupId. A bottle without a
// key (thrown before razi kept it) belongs to no group.
inline constexpr std::string_view kBottleGroupFile = "漂流瓶所在群.ini";
inline constexpr std::string_view kBottleGroupSection = "群号";
// The group each member last wrote in (while the scope is not "全部"): key = UserQQ.
inline constexpr std::string_view kLastGroupFile = "用户最近群.ini";
inline constexpr std::string_view kLastGroupSection = "最近群";
// The bottles each member picked from the sea while "不重复捡瓶" is on: key = UserQQ, the numbers
// each followed by "#", oldest first, at most kPickHistoryLimit of them.
inline constexpr std::string_view kPickHistoryFile = "漂流瓶捡过记录.ini";
inline constexpr std::string_view kPickHistorySection = "捡过";
inline constexpr std::size_t kPickHistoryLimit = 100;

enum class SeaScope { kAll, kGroupFirst, kGroupOnly };

struct SeaSettings {
  SeaScope scope = SeaScope::kAll;
  std::int64_t group_share = kDefaultGroupShare;  // percent, 1 to 100
  bool no_repeat = false;
  std::int64_t keep_days = 0;  // 0: for ever
  // Every setting at its default: picking draws as razi always did, without the index.
  bool Plain() const { return scope == SeaScope::kAll && !no_repeat && keep_days == 0; }
};
SeaSettings ReadSeaSettings();

// Notes the member's group when the scope is not "全部" (written only when it changed).
void NoteLastGroup(const std::string& user, const std::string& group);
// The member's last group, empty when none is known.
std::string LastGroup(std::string_view user);

}  // namespace razi
