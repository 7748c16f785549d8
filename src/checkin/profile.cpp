#include "checkin/profile.h"

#include <vector>

#include "bottles/bottle_store.h"
#include "checkin/checkin.h"
#include "checkin/points.h"
#include "common/number.h"
#include "common/stored_list.h"
#include "common/text.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "store/notices.h"

namespace razi {
namespace {

// A notice list shows this many "#"-separated pieces, the empty one before the first entry
// included, so the newest 14 notices.
constexpr std::size_t kNoticePieces = 15;

// The lines every profile shows, from the check-in days to the balance.
std::string StatisticsLines(const std::string& user) {
  auto counter = [&](std::string_view section) {
    return IniStore::ReadValue(kUsageCountFile, section, user, "0");
  };
  return "\r\n签到天数：" + IniStore::ReadValue(kCheckInDaysFile, kCheckInDaysSection, user, "0") +
         "\r\n扔出瓶子：" + counter("扔瓶子") + "\r\n通过审核：" + counter("通过审核") +
         "\r\n已捡瓶子：" + counter("捡瓶子") + "\r\n瓶子被捡：" + counter("瓶子被捡") +
         "\r\n热门推荐：" + counter("推荐次数") + "\r\n积分余额：" + DecimalText(GetPoints(user));
}

// Every "#"-separated piece of a text, as a split that keeps empty pieces.
// A prefix command's argument: the message with every occurrence of the command word removed.
bool PrefixCommand(const std::string& text, std::string_view word, std::string& argument) {
  if (!text.starts_with(word)) return false;
  argument = ReplaceAll(text, word, "");
  return true;
}

}  // namespace

std::string LatestBottleText(const std::string& number) {
  if (number == "暂无！") return "该用户太懒了，最近还没有扔一个漂流的瓶子！";
  std::string content;
  for (std::string_view file : {kPublishedFile, kWishBottleFile}) {
    content = ReplaceAll(IniStore::ReadValue(file, number, kBottleContentKey, "暂无！"),
                         kBottleLineBreak, "\r\n");
    if (content != "暂无！") break;
  }
  return content;
}

std::string MyProfileText(const std::string& user) {
  return ">>>我的信息<<<\r\n\r\n用户昵称：" + GetNickname(user) + "\r\n绑定QQ：" + user +
         StatisticsLines(user);
}

std::string LookUpUserText(const std::string& name_or_number) {
  // "查询" alone names nobody (an empty name would read as an unnamed user's profile).
  if (name_or_number.empty()) return "该用户不存在！";
  std::string target = name_or_number;
  if (GetNickname(target) == "无") target = GetQQByNickname(target);
  if (target == "无") return "该用户不存在！";
  const std::string number =
      IniStore::ReadValue(kLatestBottleFile, kLatestBottleSection, target, "暂无！");
  return ">>>查询用户信息<<<\r\n\r\n用户昵称：" + GetNickname(target) + "\r\n绑定QQ：" + target +
         StatisticsLines(target) + "\r\n最新发布编号：" + number + "\r\n最新发布内容：" +
         LatestBottleText(number) + "\r\n注册时间：" +
         IniStore::ReadValue("用户注册时间.ini", "注册时间", target, "未知！");
}

std::string MyNoticesText(const std::string& user) {
  const std::string stored = IniStore::ReadValue(kNoticeFile, kNoticeSection, user, "这里空空的~");
  std::string list;
  for (std::string_view piece : FirstEntries(stored, kNoticePieces)) {
    list += piece;
    list += "\r\n";
  }
  return ">>>我的通知<<<\r\n" + ReplaceAll(list, "->", "\r\n");
}

void ProfileCommands(const GroupMessage& message) {
  const std::string& text = message.text;
  std::string argument;
  std::string reply;
  if (text == "我的信息") {
    reply = MyProfileText(message.user);
  } else if (PrefixCommand(text, "查询", argument)) {
    reply = LookUpUserText(argument);
  } else if (PrefixCommand(text, "设置性别", argument)) {
    return SetGender(message, argument);
  } else if (PrefixCommand(text, "设置介绍", argument)) {
    return SetIntroduction(message, argument);
  } else if (text == "我的通知") {
    reply = MyNoticesText(message.user);
  } else if (PrefixCommand(text, "设置昵称", argument)) {
    return SetNickname(message, argument);
  } else {
    return;
  }
  SendReply(message.context, message.group, reply);
}

}  // namespace razi
