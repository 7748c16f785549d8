#include "checkin/checkin_reply.h"

#include "common/number.h"
#include "common/random.h"
#include "common/text.h"
#include "delivery/media.h"
#include "host/host_api.h"
#include "host/plugin.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/network_clock.h"
#include "web/services.h"

namespace razi {
namespace {

// The avatar of the built-in reply goes to one of this many numbered files in the picture
// working folder.
constexpr int kAvatarFileSlots = 300;

// The greeting line of the built-in reply; empty when the service fails.
std::string FetchGreeting() {
  const std::string url = web::ServiceUrl(web::service::kGreeting, "/api/za/time.php");
  if (url.empty()) return {};
  web::JsonDoc doc;
  if (!doc.Parse(web::Utf8ToGbk(web::WebRequest(url)))) return {};
  return doc.GetText("nxyj");
}

// Downloads the user's avatar for the built-in reply; empty when the download failed, so that
// no stale picture of an earlier check-in is sent instead.
std::string DownloadAvatar(const std::string& user) {
  const std::string bytes = web::PlainGet(AvatarUrl(user));
  if (bytes.empty()) return {};
  const std::string path =
      delivery::NewWorkingFilePath(delivery::MediaKind::kPicture, kAvatarFileSlots);
  return delivery::WriteWorkingFile(path, bytes) ? path : std::string();
}

// The reply of the "代码" mode: the built-in lines with emoji.
std::string BuiltInText(const CheckInResult& r, const std::string& greeting) {
  return EmojiText("\\uD83C\\uDF89") + "恭喜你签到成功！\r\n" +                                  //
         EmojiText("\\uD83E\\uDD73") + "全服第" + DecimalText(r.today_count) + "个签到的\r\n" +  //
         EmojiText("\\uD83C\\uDF88") + "本群第" + DecimalText(r.group_count) + "个签到的\r\n" +  //
         EmojiText("\\uD83D\\uDD36") + "连续签到：" + DecimalText(r.streak) + "天\r\n" +         //
         EmojiText("\\uD83D\\uDD37") + "累计签到：" + DecimalText(r.total_days) + "天\r\n" +     //
         EmojiText("\\u2B50") + "奖励积分：" + DecimalText(r.reward) + "\r\n" +                  //
         EmojiText("\\uD83C\\uDF1F") + "当前积分：" + DecimalText(r.balance) + "\r\n" +          //
         EmojiText("\\uD83D\\uDD52") + "签到时间：" + ShortTimeText(StampNow()) + "\r\n" +       //
         EmojiText("\\uD83D\\uDCAC") + greeting;
}

}  // namespace

std::string FillCheckInTemplate(const GroupMessage& message, const CheckInResult& r) {
  std::string text = IniStore::ReadValue(kSettingsFile, "签到回复", "内容", "未设置签到回复语句！");
  text = ReplaceAll(text, "[奖励积分]", DecimalText(r.reward));
  text = ReplaceAll(text, "[积分]", DecimalText(r.balance));
  text = ReplaceAll(text, kLineBreakPlaceholder, "\r\n");
  text = ReplaceAll(text, "[时间]", DateTimeText(StampNow()));
  text = ReplaceAll(text, "[头像]", message.user + "头像.jpg");
  text = ReplaceAll(text, "[用户号]", message.user);
  const std::string nickname = GetNickname(message.user);
  text = ReplaceAll(text, "[昵称]", nickname);
  text = ReplaceAll(text, "[艾特]", GetNickname(message.user));
  text = ReplaceAll(text, "[随机一言]", web::RandomOneLiner());
  text = ReplaceAll(text, "[签到总人数]", DecimalText(r.today_count));
  text = ReplaceAll(text, "[群签到总人数]", DecimalText(r.group_count));
  text = ReplaceAll(text, "[连续签到次数]", DecimalText(r.streak));
  text = ReplaceAll(text, "[签到总天数]", DecimalText(r.total_days));
  text = ReplaceAll(text, "[上次签到时间]", r.checked_in_at);
  return text;
}

std::string StreakBonusText(const CheckInResult& r) {
  if (r.streak_bonus == 0) return {};
  return "\r\n连续签到" + DecimalText(r.streak) + "天奖励：+" + DecimalText(r.streak_bonus) +
         "积分";
}

void SendCheckInReply(const GroupMessage& message, const CheckInResult& result) {
  const std::string mode = IniStore::ReadValue(kSettingsFile, "签到发送模式", "模式", "未设置");
  std::string text = FillCheckInTemplate(message, result) + StreakBonusText(result);
  if (mode == "图片") {
    SendReply(message.context, message.group, text);
  } else if (mode == "文字") {
    const std::string avatar = Host().GetUserAvatar(message.context, message.user);
    SendReply(message.context, message.group, text, avatar);
  } else if (mode == "卡片") {
    // A card carries no message tail, and a failed card is not reported.
    Host().SendGroupTextCard(message.context, message.group,
                             GetNickname(message.user) + "->打卡签到成功！", text);
  } else if (mode == "代码") {
    const std::string picture = DownloadAvatar(message.user);
    std::string built_in = BuiltInText(result, FetchGreeting()) + StreakBonusText(result);
    SendReply(message.context, message.group, built_in, picture);
  }
  // Any other mode, "未设置" included, sends nothing; the check-in is recorded all the same.
}

}  // namespace razi
