/*
 * Handles private messages and the host's group and friend events, keeping the lists file's group
 * and friend sections in step with what the host reports. A private message is cleaned, made the
 * current context and run through the private commands; both handlers always return 0.
 */
#include "host/intake.h"

#include "host/private_commands.h"
#include "pipeline/current_context.h"
#include "pipeline/group_pipeline.h"
#include "pipeline/reply.h"
#include "pipeline/stopwatch.h"
#include "store/ini_store.h"
#include "store/usage_stats.h"

namespace razi {
namespace {

constexpr const char* kListsFile = "群发列表.ini";
constexpr const char* kGroupList = "群聊列表";
constexpr const char* kFriendList = "好友列表";

// Sends the operator's welcome text (section of "机器设置.ini") when it has more than one byte.
void SendWelcome(const std::string& context, const std::string& target, const char* section) {
  // Stored line-break markers are expanded first; a text of zero or one byte counts as no welcome.
  std::string welcome = ExpandLineBreaks(IniStore::ReadValue(kSettingsFile, section, "内容", ""));
  if (welcome.size() > 1) SendReply(context, target, welcome);
}

}  // namespace

int HandlePrivateMessage(const std::string& context, const std::string& sender,
                         const std::string& text) {
  StopwatchStart("消息处理");
  const std::string cleaned = CleanMessageText(text);
  SetCurrentContext(context);
  RunPrivateCommands(context, sender, cleaned);
  // Every private sender is recorded as a friend, after the commands have run.
  IniStore::WriteValue(kListsFile, kFriendList, sender, "真");
  WriteLog("消息处理耗时>" + StopwatchElapsed("消息处理"));
  return 0;
}

// The event handler leaves CurrentContext alone: its log lines go out with the context of the
// latest message.
int HandleNormalEvent(const std::string& context, const std::string& target,
                      const std::string& event_type) {
  // Event types other than these four are ignored.
  if (event_type == "GROUP_ADD_ROBOT") {
    IniStore::WriteValue(kListsFile, kGroupList, target, "真");
    CountHostEvent(kGroupJoinedKey);
    SendWelcome(context, target, "被添加到群");
    WriteLog("机器人被邀请加入了群聊>" + target);
  } else if (event_type == "GROUP_DEL_ROBOT") {
    // Leaving deletes the key instead of writing another value.
    IniStore::DeleteKey(kListsFile, kGroupList, target);
    CountHostEvent(kGroupLeftKey);
    WriteLog("机器人被移除了群聊>" + target);
  } else if (event_type == "FRIEND_ADD") {
    IniStore::WriteValue(kListsFile, kFriendList, target, "真");
    CountHostEvent(kFriendAddedKey);
    SendWelcome(context, target, "被添加好友");
    WriteLog("机器人被添加好友" + target);
  } else if (event_type == "FRIEND_DEL") {
    IniStore::DeleteKey(kListsFile, kFriendList, target);
    CountHostEvent(kFriendRemovedKey);
    WriteLog("机器人被删除好友>" + target);
  }
  return 0;
}

}  // namespace razi
