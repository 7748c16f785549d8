#include "menus/usage_tips.h"

#include "store/ini_store.h"
#include "store/usage_stats.h"

namespace razi {

void UsageTips(const GroupMessage& message) {
  CountProcessedMessage(message.sender, message.group);
  IniStore::WriteValue("群发列表.ini", "群聊列表", message.group, "真");
  // The one-time usage tip of each user follows here.
}

}  // namespace razi
