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
  std::string checked_in_at;  // the stored date-time text of this check-in
};

// The template ("机器设置.ini" [签到回复] "内容") with every variable replaced.
std::string FillCheckInTemplate(const GroupMessage& message, const CheckInResult& result);

// Sends the reply in the mode of "机器设置.ini" [签到发送模式] "模式"; an unset or unknown mode
// sends nothing.
void SendCheckInReply(const GroupMessage& message, const CheckInResult& result);

}  // namespace razi
