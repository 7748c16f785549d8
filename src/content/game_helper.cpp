/*
 * Answers the 光遇 lookups from one table. A message that equals a command's word, with or without
 * "光遇" in front, selects that command. The command's kind decides whether a JSON list with a
 * picture, a single picture, or the season countdown is sent. Every address goes through SkyUrl,
 * which adds the access key from the settings file or yields an empty address.
 */
#include "content/game_helper.h"

#include <string>

#include "delivery/media.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/network_clock.h"
#include "web/services.h"

namespace razi::content {
namespace {

enum class Kind { kList, kPicture, kCountdown };

struct SkyCommand {
  // For example, the word "每日任务" is matched by both "每日任务" and "光遇每日任务".
  std::string_view word;  // the short form; the long form has "光遇" in front
  Kind kind;
  std::string_view path;          // the request
  std::string_view title = {};    // list header or picture text
  std::string_view list_path = {};     // kList: the JSON array
  std::string_view picture_path = {};  // kList: the picture sent with the list
};

constexpr SkyCommand kCommands[] = {
    {"每日任务", Kind::kList, "/api/sky/gyrw", ">光遇每日任务<\r\n", "rw", "/api/sky/sc/scrw"},
    {"活动日历", Kind::kPicture, "/api/sky/sc/hdrl", ">光遇活动日历<"},
    {"先祖复刻", Kind::kPicture, "/api/sky/sc/scfk", ">光遇先祖复刻<"},
    {"大蜡位置", Kind::kPicture, "/api/sky/sc/scdl", ">光遇大蜡位置<"},
    {"季蜡位置", Kind::kPicture, "/api/sky/sc/scjl", ">光遇季蜡位置<"},
    {"免费魔法", Kind::kList, "/api/sky/mf/mf", ">光遇免费魔法<\r\n", "magic", "/api/sky/mf/magic"},
    {"季节剩余", Kind::kCountdown, "/api/sky/sc/gf/djs"},
};

constexpr std::string_view kServiceTrouble = "接口出现了点问题呢，请联系开发者！";

// The address of a path with the access key; empty (no request) while the key is unset.
std::string SkyUrl(std::string_view path) {
  const std::string key = IniStore::ReadValue(kSettingsFile, kSkyKeySection, kSkyKeyName, "");
  // An empty address makes FetchJson leave its document unparsed, and gives the picture downloads
  // an empty address.
  if (key.empty()) return {};
  return web::ServiceUrl(web::service::kSkyGame,
                         std::string(path) + "?key=" + web::ScriptUrlEncode(key, 1));
}

web::JsonDoc FetchJson(std::string_view path) {
  web::JsonDoc doc;
  const std::string url = SkyUrl(path);
  if (!url.empty()) doc.Parse(web::Utf8ToGbk(web::WebRequest(url)));
  return doc;
}

// Today as year-month-day without leading zeros.
std::string UpdateDate() {
  // The network time is preferred; the local stamp is used only when the network time has no
  // value.
  const DateTime now = NetworkNow().value_or(StampNow());
  return std::to_string(now.year) + "-" + std::to_string(now.month) + "-" +
         std::to_string(now.day);
}

void Reply(const GroupMessage& msg, std::string text, const std::string& picture = {}) {
  SendReply(msg.context, msg.group, text, picture);
}

void SendList(const GroupMessage& msg, const SkyCommand& c) {
  const web::JsonDoc doc = FetchJson(c.path);
  // Any answer whose "code" is not the text "200" sends the service-trouble reply and nothing
  // else.
  if (doc.GetText("code") != "200") {
    Reply(msg, std::string(kServiceTrouble));
    return;
  }
  std::string text(c.title);
  const std::string array(c.list_path);
  const int count = doc.Count(array);
  for (int i = 1; i <= count; ++i) {
    // Display numbers start at 1 while the JSON index starts at 0. For example, two items give
    // "1.<rw[0].text>" and "2.<rw[1].text>", each followed by CRLF.
    text += std::to_string(i) + "." +
            doc.GetText(array + "[" + std::to_string(i - 1) + "].text") + "\r\n";
  }
  text += "更新时间：" + UpdateDate();
  // The list's picture comes from a second request to picture_path and is sent with the text.
  Reply(msg, text,
        delivery::DownloadToWorkingFile(SkyUrl(c.picture_path), delivery::MediaKind::kPicture));
}

void SendCountdown(const GroupMessage& msg, const SkyCommand& c) {
  const web::JsonDoc doc = FetchJson(c.path);
  if (doc.GetText("code") != "200") {
    Reply(msg, std::string(kServiceTrouble));
    return;
  }
  Reply(msg, ">光遇季节剩余倒计时<\r\n剩余时间：" + doc.GetText("data.days") +
                 "\r\n更新时间：" + UpdateDate());
}

}  // namespace

void GameHelperCommands(const GroupMessage& msg) {
  for (const SkyCommand& c : kCommands) {
    if (msg.text != c.word && msg.text != "光遇" + std::string(c.word)) continue;
    switch (c.kind) {
      case Kind::kList: SendList(msg, c); break;
      case Kind::kPicture:
        Reply(msg, std::string(c.title),
              delivery::DownloadToWorkingFile(SkyUrl(c.path), delivery::MediaKind::kPicture));
        break;
      case Kind::kCountdown: SendCountdown(msg, c); break;
    }
  }
}

}  // namespace razi::content
