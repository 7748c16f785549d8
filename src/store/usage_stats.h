// Counters and daily sets: the usage statistics kept in the settings file (lifetime figures) and
// in the day file (today's figures, deleted by the day rollover).
//
// A counter is a decimal text read with the default "0"; a text that does not start with a
// number counts as 0. Counters are 64-bit: an increment whose sum would not fit is refused and
// leaves the stored text as it is. A set is a section whose keys are its members, each with the
// value "真"; its size is CountEntries of the section.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/ini_store.h"

namespace razi {

inline constexpr std::string_view kDailyFile = "当天数据删除.ini";

// Keys of the host-event counters, section "数据统计" in both files.
inline constexpr std::string_view kStatsSection = "数据统计";
inline constexpr std::string_view kGroupJoinedKey = "加入群聊";
inline constexpr std::string_view kGroupLeftKey = "退出群聊";
inline constexpr std::string_view kFriendAddedKey = "添加好友";
inline constexpr std::string_view kFriendRemovedKey = "移除好友";

// Daily sets in the day file.
inline constexpr std::string_view kTodayUsersSection = "今日使用用户";
inline constexpr std::string_view kTodayGroupsSection = "今日使用群聊";

// The counter's value (0 when missing, not a number or too large).
std::int64_t ReadCounter(std::string_view file, std::string_view section, std::string_view key);
// Adds `amount` and returns the new value; nullopt (nothing written) when the sum or the stored
// number does not fit 64 bits or the write is refused.
std::optional<std::int64_t> AddToCounter(std::string_view file, std::string_view section,
                                         std::string_view key, std::int64_t amount = 1);
// The same section and key incremented in the settings file, then in the day file.
void IncrementLifetimeAndToday(std::string_view section, std::string_view key);

// Set membership: the key written with "真".
bool MarkMember(std::string_view file, std::string_view section, std::string_view member);
int SetSize(std::string_view file, std::string_view section);

// ---- The named figures ----
// A host event: the counter key is one of the four k...Key above.
void CountHostEvent(std::string_view counter_key);
// A completed registration: the lifetime count (with the registration's writes) and today's
// (last).
void CountRegistrationLifetime();
void CountRegistrationToday();
// A processed group message: both message counters, then the sender and the group marked as
// today's users.
void CountProcessedMessage(std::string_view sender_id, std::string_view group_id);

struct TodayFigures {
  std::int64_t messages = 0, registrations = 0;
  std::int64_t groups_joined = 0, groups_left = 0, friends_added = 0, friends_removed = 0;
  int users = 0, groups = 0;
};
TodayFigures ReadTodayFigures();

}  // namespace razi
