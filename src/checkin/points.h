// The points balance of every user: "积分数据.ini" [积分数量], one key per UserQQ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pipeline/group_pipeline.h"

namespace razi {

// The balance; no entry, an empty value or a non-number is 0, a fractional part is cut off.
std::int64_t GetPoints(const std::string& user);
// Replaces the stored balance text.
void SetPoints(const std::string& user, const std::string& balance);

// Adds `amount` (negative to take points) to the balance in one step under the store's lock, so a
// change made by another thread at the same moment is never lost. Returns the new balance;
// nullopt, with nothing written, when the sum or a hand-edited stored number does not fit 64 bits.
std::optional<std::int64_t> AddPoints(const std::string& user, std::int64_t amount);

// Takes `cost` points when the balance holds at least that much, in one step as AddPoints does.
struct PointsCharge {
  bool paid = false;
  std::int64_t balance = 0;  // after the charge when paid, else the balance that fell short
};
PointsCharge ChargePoints(const std::string& user, std::int64_t cost);

// The reply that refuses an action for lack of points.
std::string LackOfPointsText(std::int64_t cost, std::int64_t balance);

// "领取新手礼包": 188 points, once per user.
void NewbieGift(const GroupMessage& message);

}  // namespace razi
