// The points balance of every user: "积分数据.ini" [积分数量], one key per UserQQ.
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/group_pipeline.h"

namespace razi {

// The balance; no entry, an empty value or a non-number is 0, a fractional part is cut off.
std::int64_t GetPoints(const std::string& user);
// Replaces the stored balance text.
void SetPoints(const std::string& user, const std::string& balance);

// The reply that refuses an action for lack of points.
std::string LackOfPointsText(std::int64_t cost, std::int64_t balance);

// "领取新手礼包": 188 points, once per user.
void NewbieGift(const GroupMessage& message);

}  // namespace razi
