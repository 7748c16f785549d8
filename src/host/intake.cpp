#include "host/intake.h"

#include "pipeline/current_context.h"
#include "pipeline/group_pipeline.h"
#include "pipeline/reply.h"
#include "pipeline/stopwatch.h"
#include "store/ini_store.h"

namespace razi {

int HandlePrivateMessage(const std::string& context, const std::string& sender,
                         const std::string& text) {
  StopwatchStart("消息处理");
  const std::string cleaned = CleanMessageText(text);
  SetCurrentContext(context);
  (void)cleaned;  // the private-chat command set takes it
  IniStore::WriteValue("群发列表.ini", "好友列表", sender, "真");
  WriteLog("消息处理耗时>" + StopwatchElapsed("消息处理"));
  return 0;
}

int HandleNormalEvent(const std::string& /*context*/, const std::string& /*target*/,
                      const std::string& /*event_type*/) {
  return 0;
}

}  // namespace razi
