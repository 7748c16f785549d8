/*
 * Counters and daily sets built on IniStore. Every increment goes through UpdateValue, so the
 * read, add and write of one counter cannot interleave with another thread's. Set membership is a
 * plain key write, and a set's size is the section's key-line count. The named figures fix which
 * file, section and key each statistic uses.
 */
#include "store/usage_stats.h"

#include "common/number.h"

#include <string>

#include "store/ini_store.h"

namespace razi {

std::int64_t ReadCounter(std::string_view file, std::string_view section, std::string_view key) {
  return ParseLeadingInteger(IniStore::ReadValue(file, section, key, "0")).value_or(0);
}

std::optional<std::int64_t> AddToCounter(std::string_view file, std::string_view section,
                                         std::string_view key, std::int64_t amount) {
  std::optional<std::int64_t> result;
  bool written = IniStore::UpdateValue(
      file, section, key, [&](std::optional<std::string_view> old) -> std::optional<std::string> {
        // A missing key starts from "0"; e.g. a stored "41" with amount 1 becomes "42".
        std::optional<std::int64_t> value = ParseLeadingInteger(old.value_or("0"));
        std::int64_t sum = 0;
        // An unparsable stored text or a sum outside 64 bits returns nullopt, so UpdateValue
        // writes nothing and `result` stays empty.
        if (!value || __builtin_add_overflow(*value, amount, &sum)) {
          return std::nullopt;
        }
        result = sum;
        return std::to_string(sum);
      });
  // `result` counts only when the store also reports that it wrote.
  return written ? result : std::nullopt;
}

void IncrementLifetimeAndToday(std::string_view section, std::string_view key) {
  // Two separate locked updates, lifetime first: the two files are not changed as one step.
  AddToCounter(kSettingsFile, section, key);
  AddToCounter(kDailyFile, section, key);
}

bool MarkMember(std::string_view file, std::string_view section, std::string_view member) {
  return IniStore::WriteValue(file, section, member, "真");
}

int SetSize(std::string_view file, std::string_view section) {
  return IniStore::CountEntries(file, section);
}

void CountHostEvent(std::string_view counter_key) {
  IncrementLifetimeAndToday(kStatsSection, counter_key);
}

void CountRegistrationLifetime() { AddToCounter(kSettingsFile, "服务器人数", "注册人数"); }

void CountRegistrationToday() { AddToCounter(kDailyFile, "今日注册", "数量"); }

void CountProcessedMessage(std::string_view sender_id, std::string_view group_id) {
  AddToCounter(kSettingsFile, "总处理消息", "数量");
  AddToCounter(kDailyFile, "今日处理消息", "数量");
  MarkMember(kDailyFile, kTodayUsersSection, sender_id);
  MarkMember(kDailyFile, kTodayGroupsSection, group_id);
}

TodayFigures ReadTodayFigures() {
  TodayFigures t;
  // Each figure is read separately, so a message handled on another thread meanwhile can show in
  // one figure and not yet in another.
  t.messages = ReadCounter(kDailyFile, "今日处理消息", "数量");
  t.registrations = ReadCounter(kDailyFile, "今日注册", "数量");
  t.groups_joined = ReadCounter(kDailyFile, kStatsSection, kGroupJoinedKey);
  t.groups_left = ReadCounter(kDailyFile, kStatsSection, kGroupLeftKey);
  t.friends_added = ReadCounter(kDailyFile, kStatsSection, kFriendAddedKey);
  t.friends_removed = ReadCounter(kDailyFile, kStatsSection, kFriendRemovedKey);
  t.users = SetSize(kDailyFile, kTodayUsersSection);
  t.groups = SetSize(kDailyFile, kTodayGroupsSection);
  return t;
}

}  // namespace razi
