// "设置性别", "设置介绍" and "设置昵称".
#include <string>
#include <string_view>

#include "checkin/points.h"
#include "checkin/profile.h"
#include "common/number.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"

namespace razi {
namespace {

constexpr std::int64_t kRenameCost = 100;

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

std::string WithoutLineBreaks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }

// True when the store would not give the text back as it was written: it trims blanks at both
// ends of a value and drops a pair of equal quotes around it.
bool StoreAltersValue(std::string_view text) {
  if (text.empty()) return false;
  if (IsBlank(text.front()) || IsBlank(text.back())) return true;
  return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
         text.front() == text.back();
}

// The nickname is a value of one nickname file and a key of the other: it must pass unchanged
// through the nickname rules of registration and come back from the store as written.
bool IsStorableNickname(std::string_view name) {
  return StorableNickname(name) == name && !StoreAltersValue(name);
}

}  // namespace

void SetGender(const GroupMessage& message, const std::string& argument) {
  if (argument != "男" && argument != "女") {
    return Reply(message, "请输入正确的指令！\r\n例如：设置性别 男");
  }
  IniStore::WriteValue(kUserSettingsFile, message.user, "性别", argument);
  Reply(message, "性别设置成功！\r\n当前性别为 " + argument + (argument == "男" ? "♂" : "♀"));
}

void SetIntroduction(const GroupMessage& message, const std::string& argument) {
  // An introduction is stored on one line: its line breaks go (a lone CR or LF too, which the
  // store cannot hold either); a text the store would trim or unquote is refused rather than
  // stored changed.
  const std::string text = WithoutLineBreaks(argument);
  if (StoreAltersValue(text)) {
    return Reply(message, "设置介绍失败！\r\n介绍不能以空白开头或结尾，也不能整段放在引号里！");
  }
  if (text.size() < 10) {
    return Reply(message, "设置介绍失败！\r\n内容太短了，建议5-20个字");
  }
  if (text.size() > 50) {
    return Reply(message, "设置介绍失败！\r\n内容过长，请限制在25个字以内！");
  }
  IniStore::WriteValue(kUserSettingsFile, message.user, "介绍", text);
  Reply(message, "介绍设置成功！\r\n发送：（我的信息） 即可查看！");
}

void SetNickname(const GroupMessage& message, const std::string& name) {
  if (!IsStorableNickname(name)) {
    return Reply(message,
                 "设置昵称失败！\r\n昵称不能含有换行、=、?，不能以[或;开头，"
                 "不能以空白开头或结尾，也不能整个放在引号里！");
  }
  if (name.size() < 4) return Reply(message, "设置昵称失败！\r\n昵称太短了，建议2-5个字");
  if (name.size() > 12) return Reply(message, "设置昵称失败！\r\n昵称太长了，建议2-5个字");
  if (std::int64_t balance = GetPoints(message.user); balance < kRenameCost) {
    return Reply(message, LackOfPointsText(kRenameCost, balance));
  }
  // Nicknames compare without regard to ASCII case, as the store's keys do.
  if (GetQQByNickname(name) != "无") return Reply(message, "设置昵称失败，该昵称已存在！");

  // The points are taken in one step with the balance check, so a change of the balance made
  // meanwhile cannot leave it below zero.
  const PointsCharge charge = ChargePoints(message.user, kRenameCost);
  if (!charge.paid) return Reply(message, LackOfPointsText(kRenameCost, charge.balance));

  // The old name is freed only when it points at this user: a name another user holds (or the
  // "无" of a user who had none) stays theirs.
  const std::string old_name = GetNickname(message.user);
  if (old_name != "无" && GetQQByNickname(old_name) == message.user) {
    IniStore::DeleteKey("用户昵称取QQ.ini", "昵称取QQ", old_name);
  }
  IniStore::WriteValue("用户QQ取昵称.ini", "QQ取昵称", message.user, name);
  IniStore::WriteValue("用户昵称取QQ.ini", "昵称取QQ", name, message.user);
  Reply(message, "昵称设置成功！\r\n消耗积分：100\r\n剩余积分：" + DecimalText(charge.balance) +
                     "\r\n发送：（我的信息） 即可查看！");
}

}  // namespace razi
