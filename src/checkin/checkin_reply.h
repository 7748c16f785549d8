// The check-in reply: the operator's template with its variables filled, sent in one of the four
// reply modes ("图片", "文字", "卡片", "代码").
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/group_pipeline.h"

namespace razi {

// What one check-in recorded, for the reply.
struct CheckInResult {
  std::int64_t reward = 0;
  std::int64_t balance = 0;      // after the reward
  std::int64_t today_count = 0;  // the check-in's order today, all groups
  std::int64_t group_count = 0;  // the check-in's order today, this group
  std::int64_t streak = 0;
  std::int64_t total_days = 0;
  std::string checked_in_at;      // the stored date-time text of this check-in
  std::int64_t streak_bonus = 0;  // paid for reaching a streak milestone ("连续签到奖励")
};

// The defaults of the check-in settings (the settings page's "默认" button, and a new install):
// the reply template with line breaks stored as "[换行]", and the reward bounds.
inline constexpr const char* kDefaultCheckInTemplate =
    "恭喜你签到成功！[换行]你是全服第[签到总人数]个签到的[换行]你是本群第[群签到总人数]个签到的"
    "[换行]你已经连续签到[连续签到次数]天[换行]你已经坚持签到[签到总天数]天[换行]本次签到奖励积分"
    "：[奖励积分][换行][时间]";
inline constexpr const char* kDefaultCheckInRewardLow = "20";
inline constexpr const char* kDefaultCheckInRewardHigh = "100";

// The template ("机器设置.ini" [签到回复] "内容") with every variable replaced.
std::string FillCheckInTemplate(const GroupMessage& message, const CheckInResult& result);

// The line that names a streak milestone's bonus, appended after the reply ("" without one).
std::string StreakBonusText(const CheckInResult& result);

// Sends the reply in the mode of "机器设置.ini" [签到发送模式] "模式"; an unset or unknown mode
// sends nothing.
void SendCheckInReply(const GroupMessage& message, const CheckInResult& result);

}  // namespace razi
