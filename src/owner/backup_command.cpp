// "备份数据": the owner backs up the whole data folder from the chat.
#include "owner/owner.h"

#include "pipeline/reply.h"
#include "store/data_backup.h"
#include "store/ini_store.h"
#include "web/network_clock.h"

namespace razi {

void BackupCommand(const GroupMessage& message) {
  std::string reply = BackupReportText(BackupDataFolder(StampNow()), false);
  SendReply(message.context, message.group, reply);
}

}  // namespace razi
