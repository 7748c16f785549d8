// The owner's command table and the small owner commands: run status, number lookup, sending a
// picture and repeating a text.
#include "owner/owner.h"

#include <iterator>

#include "common/text.h"
#include "owner/run_status.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/services.h"
#include "web/text_extract.h"

namespace razi {
namespace {

struct OwnerCommand {
  std::string_view word;
  bool exact;  // else: the message starts with the word
  std::string_view refusal;
  void (*run)(const GroupMessage&);
};

// Tested in this order.
constexpr OwnerCommand kOwnerCommands[] = {
    {"运行状态", true, "无权限！", RunStatusCommand},
    {"QQ绑定", false, "无权限！", NumberLookupCommand},
    {"发图", false, "无权限！", SendPictureCommand},
    {"复读", false, "无权限！", RepeatCommand},
    {"检测更新", false, "无权限！", UpdateCheckCommand},
    {"更新日志", false, "无权限！", UpdateLogCommand},
    {"加积分", false, "你无权限操作！", GrantPointsCommand},
    {"备份数据", true, "你无权限操作！", BackupCommand},
};

bool Matches(const OwnerCommand& command, std::string_view text) {
  return command.exact ? text == command.word : text.substr(0, command.word.size()) == command.word;
}

std::string TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

void OwnerCommands(const GroupMessage& message) {
  for (const OwnerCommand& command : kOwnerCommands) {
    if (!Matches(command, message.text)) continue;
    // Only the owner: the administrator numbers ("超管QQ") carry no rights here.
    if (!IsOwner(message.user)) {
      std::string refusal(command.refusal);
      SendReply(message.context, message.group, refusal);
      return;
    }
    command.run(message);
    return;
  }
}

void RunStatusCommand(const GroupMessage& message) {
  std::string report = RunStatusText();
  SendReply(message.context, message.group, report);
}

void NumberLookupCommand(const GroupMessage& message) {
  const std::string number = DigitsOnly(message.text);
  std::string answer = web::Utf8ToGbk(
      web::PlainGet(web::ServiceUrl(web::service::kNumberLookup, "/api/chaq.php?qq=" + number)));
  SendReply(message.context, message.group, answer);
}

void SendPictureCommand(const GroupMessage& message) {
  // The raw text keeps the "/" an address needs; blanks around the address are not part of it.
  const std::string address = TrimBlanks(RemoveEverywhere(message.raw, "发图"));
  std::string text = "测试图片";
  SendReply(message.context, message.group, text, address);
}

void RepeatCommand(const GroupMessage& message) {
  std::string content = RemoveEverywhere(message.text, "复读");
  if (web::GbkFind(content, "[pic=") != std::string::npos) {
    const std::string picture = web::TextBetween(message.raw, "url=", "]");
    content = web::ChineseOnly(content);
    SendReply(message.context, message.group, content, picture);
    return;
  }
  SendReply(message.context, message.group, content);
}

}  // namespace razi
