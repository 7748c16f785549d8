#include "checkin/points.h"

#include "common/number.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"

namespace razi {
namespace {
constexpr const char* kPointsFile = "积分数据.ini";
constexpr const char* kPointsSection = "积分数量";
constexpr std::int64_t kNewbieGift = 188;

// The balance a stored text stands for, as GetPoints reads it.
std::int64_t StoredBalance(std::optional<std::string_view> stored) {
  return ParseLeadingInteger(stored.value_or("")).value_or(0);
}
// False for a hand-edited number beyond the 64-bit range: it is left as it is, not overwritten.
bool StoredBalanceFits(std::optional<std::string_view> stored) {
  return ParseLeadingInteger(stored.value_or("")).has_value();
}
}  // namespace

std::int64_t GetPoints(const std::string& user) {
  // A hand-edited number beyond the 64-bit range counts as no balance, as counters do.
  return ParseLeadingInteger(IniStore::ReadValue(kPointsFile, kPointsSection, user, ""))
      .value_or(0);
}

void SetPoints(const std::string& user, const std::string& balance) {
  IniStore::WriteValue(kPointsFile, kPointsSection, user, balance);
}

std::optional<std::int64_t> AddPoints(const std::string& user, std::int64_t amount) {
  std::optional<std::int64_t> result;
  IniStore::UpdateValue(kPointsFile, kPointsSection, user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          auto sum = CheckedAdd(StoredBalance(old), amount);
                          if (!StoredBalanceFits(old) || !sum) return std::nullopt;
                          result = *sum;
                          return DecimalText(*sum);
                        });
  return result;
}

PointsCharge ChargePoints(const std::string& user, std::int64_t cost) {
  PointsCharge charge;
  IniStore::UpdateValue(kPointsFile, kPointsSection, user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          charge.balance = StoredBalance(old);
                          if (charge.balance < cost) return std::nullopt;
                          auto rest = CheckedAdd(charge.balance, -cost);
                          if (!rest) return std::nullopt;
                          charge.paid = true;
                          charge.balance = *rest;
                          return DecimalText(*rest);
                        });
  return charge;
}

std::string LackOfPointsText(std::int64_t cost, std::int64_t balance) {
  return "你的积分不足【" + DecimalText(cost) + "】可以打卡签到获得积分！\r\n剩余积分：" +
         DecimalText(balance);
}

void NewbieGift(const GroupMessage& message) {
  if (message.text != "领取新手礼包") return;
  std::string reply;
  if (IniStore::ReadValue("用户设置信息.ini", message.user, "新手礼包领取", "假") == "真") {
    reply = "[新手礼包]\r\n你已经领取过新手礼包了，可以邀请你的小伙伴一起来玩哦！";
  } else if (!AddPoints(message.user, kNewbieGift)) {
    // A balance at the top of the range cannot take the gift; it stays unclaimed.
    reply = "[新手礼包]\r\n你的积分已达上限，暂时无法领取新手礼包！";
  } else {
    IniStore::WriteValue("用户设置信息.ini", message.user, "新手礼包领取", "真");
    reply = "[新手礼包]\r\n" + EmojiText("\\ud83c\\udf81") + "恭喜你领取了新手礼包奖励！\r\n" +
            EmojiText("\\u2764") + "获得积分*" + DecimalText(kNewbieGift);
  }
  SendReply(message.context, message.group, reply);
}

}  // namespace razi
