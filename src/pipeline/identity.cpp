/*
 * Guards the handler chain by sender identity. A text starting with "绑定" goes to the binding
 * command, a bound sender passes, and anyone else gets the binding prompt and is stopped. Register
 * writes a binding as four entries: sender to QQ, QQ to mark, QQ to nickname and nickname to QQ.
 * The lookups each read one of these back and answer "无" for a missing key. A new user's number is
 * the registered-user count plus one, and it only names the fallback nickname.
 */
#include "pipeline/identity.h"

#include <cstdint>
#include <optional>

#include "common/number.h"
#include "common/random.h"
#include "common/text.h"
#include "host/host_api.h"
#include "host/plugin.h"
#include "pipeline/current_context.h"
#include "pipeline/reply.h"
#include "pipeline/stopwatch.h"
#include "platform/platform.h"
#include "store/date_time_text.h"
#include "store/ini_store.h"
#include "store/notices.h"
#include "store/usage_stats.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/network_clock.h"
#include "web/services.h"

namespace razi {
namespace {

constexpr const char* kDefaultPrompt =
    "[绑定提示]\r\n请先使用指令：\r\n绑定+QQ号绑定后再使用。\r\n-\r\n示例：\r\n绑定123456\r\n-"
    "\r\nTips：需要艾特我";

// The pipeline's timing line, written here for the paths that stop before the pipeline reaches its
// own.
void LogProcessingTime() { WriteLog("消息处理耗时>" + StopwatchElapsed("消息处理")); }

// Takes the text by value because SendReply extends it in place with the operator's tail.
void Reply(const std::string& context, const std::string& group, std::string text) {
  SendReply(context, group, text);
}

std::int64_t RegisteredUsers() { return ReadCounter(kSettingsFile, "服务器人数", "注册人数"); }

// The reply when the user count cannot take one more registration.
constexpr const char* kRegistrationsFull =
    "[绑定提示]\r\n用户数量已达上限，暂时无法绑定QQ！\r\n如果不对请发送：问题反馈";

// A name nobody holds yet: the fetched one, else the numbered "plp" name (`number` is the new
// user's number), else two random forms.
std::string ChooseNickname(std::string_view qq, std::int64_t number) {
  // size() counts bytes, so in the plugin's GBK text 2 to 12 bytes is 1 to 6 Chinese characters.
  // For user number 42 the fallback is "plp42".
  std::string nick = StorableNickname(FetchQQNickname(qq));
  if (nick.size() < 2 || nick.size() > 12) {
    nick = "plp" + DecimalText(number);
    WriteLog("用户昵称过短或过长重新生成！");
  }
  // A name is taken when the nickname-to-QQ file already maps it to some QQ.
  if (GetQQByNickname(nick) != "无") {
    // Drawn in reading order (the operands of + have no fixed order of evaluation).
    nick = RandomLetters(3, 0);
    nick += RandomDigits(5, 1);
    WriteLog("用户昵称重复重新生成1002");
    if (GetQQByNickname(nick) != "无") {
      nick = RandomDigits(5, 1);
      nick += RandomLetters(3, 0);
      WriteLog("用户昵称重复2重新生成1003");
    }
  }
  return nick;
}

void Register(const std::string& context, const std::string& group, const std::string& sender,
              const std::string& qq, std::int64_t number) {
  const std::string nick = ChooseNickname(qq, number);
  // The four entries mirror each other; GetBoundQQ, GetBindingMark, GetNickname and
  // GetQQByNickname each read one of them.
  IniStore::WriteValue("用户绑定QQ.ini", "绑定的QQ", sender, qq);
  IniStore::WriteValue("用户是否绑定.ini", "绑定QQ", qq, "已绑定");
  IniStore::WriteValue("用户QQ取昵称.ini", "QQ取昵称", qq, nick);
  IniStore::WriteValue("用户昵称取QQ.ini", "昵称取QQ", nick, qq);
  CountRegistrationLifetime();
  // One timestamp serves the stored registration time and both notifications.
  const DateTime now = StampNow();
  IniStore::WriteValue("用户注册时间.ini", "注册时间", qq, DateTimeText(now));
  CountRegistrationToday();
  AddNotification(qq, "你注册绑定了QQ账号！", now);
  AddNotification(qq, "你可以通过（设置昵称/设置性别/设置介绍）来完善自己的用户信息！", now);

  // Each EmojiText call turns an escape text into the host's tag. The user count is read again
  // when the reply is built.
  std::string text = "[绑定提示]\r\n" + EmojiText("\\ud83c\\udf89") + "恭喜你绑定成功！\r\n" +
                     EmojiText("\\ud83c\\udf0d") + "用户昵称：" + nick + "\r\n" +
                     EmojiText("\\ud83d\\udd12") + "绑定扣扣：" + qq + "\r\n" +
                     EmojiText("\\ud83d\\udda5") + "用户数量：" + DecimalText(RegisteredUsers()) +
                     "\r\n________\r\n" + EmojiText("\\u2764") + "领取新手礼包\r\n" +
                     EmojiText("\\u2764") + "设置性别（男/女）\r\n" + EmojiText("\\u2764") +
                     "设置介绍（内容）";
  SendReply(context, group, text);
}

// True lets the pipeline go on to the handlers: the sender was already bound, or has just been
// registered. False means a refusal has been sent.
bool BindingCommand(const std::string& context, const std::string& group, const std::string& sender,
                    const std::string& cleaned_text) {
  if (std::string bound = GetBoundQQ(sender); bound != "无") {
    Reply(context, group,
          "你已经绑过定QQ了呢！\r\n绑定扣扣：" + bound + "\r\n如果不对请发送：问题反馈");
    return true;
  }
  // Keeps only the digits, so "绑定1000000001" gives "1000000001".
  const std::string qq = DigitsOnly(cleaned_text);
  if (GetBindingMark(qq) == "已绑定") {
    Reply(context, group, "该QQ号已经被别人绑定过了，\r\n如果不是本人操作绑定请火树发送：问题反馈");
    LogProcessingTime();
    return false;
  }
  // Only 6 to 12 digits are accepted; "绑定12345" has 5 and is refused.
  if (qq.size() > 12 || qq.size() < 6) {
    Reply(context, group,
          "你输入的QQ号好像有点问题，请重新发送！\r\n例如：\r\n＠razi 绑定1000000001");
    LogProcessingTime();
    return false;
  }
  // The count must be able to take the new user, or nothing of the registration is written.
  const std::optional<std::int64_t> number = CheckedAdd(RegisteredUsers(), 1);
  // No value means the count plus one does not fit in a 64-bit integer.
  if (!number) {
    Reply(context, group, kRegistrationsFull);
    LogProcessingTime();
    return false;
  }
  Register(context, group, sender, qq, *number);
  return true;
}

}  // namespace

bool IdentityGate(const std::string& context, const std::string& group, const std::string& sender,
                  const std::string& cleaned_text) {
  // Compares the first four bytes, the length of "绑定" in GBK; a shorter text never matches.
  if (cleaned_text.compare(0, 4, "绑定") == 0) {
    return BindingCommand(context, group, sender, cleaned_text);
  }
  if (GetBoundQQ(sender) != "无") return true;

  // The operator's prompt with "[换行]" expanded, or the default prompt when the setting is missing.
  std::string prompt =
      ExpandLineBreaks(IniStore::ReadValue(kSettingsFile, "绑定QQ提示", "内容", kDefaultPrompt));
  const std::string picture = DataDir() + "图片素材" + platform::kPathSeparator + "绑定提示1.jpg";
  // The picture is attached only when the file exists; an empty path sends the text alone.
  SendReply(context, group, prompt, platform::StatFile(picture).exists ? picture : "");
  // Messages from unbound senders are still counted.
  CountProcessedMessage(sender, group);
  LogProcessingTime();
  return false;
}

const char* DefaultBindingPrompt() { return kDefaultPrompt; }

std::string GetBoundQQ(std::string_view sender) {
  return IniStore::ReadValue("用户绑定QQ.ini", "绑定的QQ", sender, "无");
}

std::string GetBindingMark(std::string_view user) {
  return IniStore::ReadValue("用户是否绑定.ini", "绑定QQ", user, "无");
}

std::string GetNickname(std::string_view user) {
  return IniStore::ReadValue("用户QQ取昵称.ini", "QQ取昵称", user, "无");
}

std::string GetQQByNickname(std::string_view nickname) {
  return IniStore::ReadValue("用户昵称取QQ.ini", "昵称取QQ", nickname, "无");
}

std::string OwnerQQ() {
  std::string owner = IniStore::ReadValue(kSettingsFile, "主人QQ", "QQ", "");
  // The settings page stores what its box shows, "未绑定" included: only digits name an owner.
  if (owner != DigitsOnly(owner)) return {};
  return owner;
}

bool IsOwner(std::string_view user_qq) {
  const std::string owner = OwnerQQ();
  // The empty check keeps an empty UserQQ from matching an unset owner.
  return !owner.empty() && user_qq == owner;
}

std::string AvatarUrl(std::string_view qq) {
  return web::ServiceUrl(web::service::kQQAvatar, "/g?b=qq&nk=" + std::string(qq) + "&s=140");
}

std::string FetchQQNickname(std::string_view qq) {
  std::string answer = web::WebRequest(
      web::ServiceUrl(web::service::kQQMemberInfo, "/API/QQMemberInfo/?uin=" + std::string(qq)));
  web::JsonDoc doc;
  std::string name;
  // data.name is read only when the answer parses. A name shorter than two bytes is replaced by
  // the host's nickname, fetched with the latest message's context.
  if (doc.Parse(web::Utf8ToGbk(answer))) name = doc.GetText("data.name");
  if (name.size() < 2) name = Host().GetUserNickname(CurrentContext(), qq);
  return name;
}

std::string StorableNickname(std::string_view nickname) {
  // The host separator goes first, then every "?", CR, LF and "=".
  std::string name = RemoveEverywhere(nickname, kRequestSeparator);
  for (std::string_view banned : {"?", "\r", "\n", "="}) name = ReplaceAll(name, banned, "");
  // Blanks and the characters that would make a key line a header or a comment go from the
  // front; blanks from the end (the store trims names anyway).
  std::size_t start = name.find_first_not_of(" \t[;");
  // A name made only of these characters becomes empty. " [;abc " loses its first three characters
  // and then its trailing blank, giving "abc".
  name.erase(0, start == std::string::npos ? name.size() : start);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return name;
}

}  // namespace razi
