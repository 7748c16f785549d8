#include "checkin/points.h"

#include "common/number.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"

namespace razi {
namespace {
constexpr const char* kPointsFile = "积分数据.ini";
constexpr const char* kPointsSection = "积分数量";
constexpr std::int64_t kNewbieGift = 188;
}  // namespace

std::int64_t GetPoints(const std::string& user) {
  // A hand-edited number beyond the 64-bit range counts as no balance, as counters do.
  return ParseLeadingInteger(IniStore::ReadValue(kPointsFile, kPointsSection, user, ""))
      .value_or(0);
}

void SetPoints(const std::string& user, const std::string& balance) {
  IniStore::WriteValue(kPointsFile, kPointsSection, user, balance);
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
  } else if (auto balance = CheckedAdd(GetPoints(message.user), kNewbieGift); !balance) {
    // A balance at the top of the range cannot take the gift; it stays unclaimed.
    reply = "[新手礼包]\r\n你的积分已达上限，暂时无法领取新手礼包！";
  } else {
    SetPoints(message.user, DecimalText(*balance));
    IniStore::WriteValue("用户设置信息.ini", message.user, "新手礼包领取", "真");
    reply = "[新手礼包]\r\n" + EmojiText("\\ud83c\\udf81") + "恭喜你领取了新手礼包奖励！\r\n" +
            EmojiText("\\u2764") + "获得积分*" + DecimalText(kNewbieGift);
  }
  SendReply(message.context, message.group, reply);
}

}  // namespace razi
