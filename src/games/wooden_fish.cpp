// "敲木鱼": strike the wooden fish and collect merit.
#include "common/number.h"
#include "common/random.h"
#include "games/games.h"
#include "pipeline/reply.h"
#include "store/usage_stats.h"

namespace razi {
namespace {
constexpr std::string_view kFishFile = "敲木鱼数据.ini";
}  // namespace

void WoodenFish(const GroupMessage& message) {
  if (message.text != "敲木鱼") return;
  const std::int64_t merit = RandomInt(1, 10);
  // Counters at the top of the 64-bit range stay as they are (AddToCounter refuses).
  AddToCounter(kFishFile, "已敲次数", message.user, 1);
  AddToCounter(kFishFile, "功德", message.user, merit);
  const std::string strikes = IniStore::ReadValue(kFishFile, "已敲次数", message.user, "0");
  const std::string total = IniStore::ReadValue(kFishFile, "功德", message.user, "0");
  std::string reply = "成功敲一次木鱼！\r\n功德＋" + DecimalText(merit) + "\r\n累计敲击：" +
                      strikes + "\r\n累计功德：" + total;
  SendReply(message.context, message.group, reply, PictureMaterialPath("敲木鱼.gif"));
}

}  // namespace razi
