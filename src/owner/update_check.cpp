// "检测更新" and "更新日志": the plugin's version against the makers' announcement document.
#include "common/text.h"
#include "host/plugin.h"
#include "owner/owner.h"
#include "pipeline/reply.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"

namespace razi {
namespace {

// Passed as WebOptions.timeout for the announcement request.
constexpr int kAnnouncementTimeoutSeconds = 6;

// The announcement document; an empty document when the service is unreachable or not set.
web::JsonDoc FetchAnnouncement() {
  web::WebOptions options;
  options.url = web::ServiceUrl(web::service::kAnnouncement, "/231897.json");
  options.timeout = kAnnouncementTimeoutSeconds;
  web::JsonDoc doc;
  // The answer is converted from UTF-8 to GBK before parsing. Callers treat any "code" other than
  // "200" as failure, and that includes a document that did not parse.
  doc.Parse(web::Utf8ToGbk(web::WebRequest(options)));
  return doc;
}

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

std::string FailureText() {
  return std::string("[查询失败]\r\n当前版本：") + kPluginVersion +
         "\r\n服务器连接失败，请加群联系开发者解决：700000007";
}

}  // namespace

// The waiting notice goes out before the request, which can take up to the six-second timeout.
void UpdateCheckCommand(const GroupMessage& message) {
  Reply(message, "请稍等正在查询...");
  const web::JsonDoc doc = FetchAnnouncement();
  if (doc.GetText("code") != "200") {
    Reply(message, FailureText());
    return;
  }
  const std::string latest = doc.GetText("zxbb");
  const std::string head =
      std::string("[查询成功]\r\n当前版本：") + kPluginVersion + "\r\n最新版本：" + latest;
  // Any difference between "zxbb" and kPluginVersion counts as a new version, not only a higher
  // one.
  Reply(message,
        head + (latest != kPluginVersion ? "\r\n检测到有新版本可以更新了！请加插件官方群：700000007"
                                         : "\r\n你已经是最新版！"));
}

void UpdateLogCommand(const GroupMessage& message) {
  Reply(message, "请稍等正在查询...");
  const web::JsonDoc doc = FetchAnnouncement();
  if (doc.GetText("code") != "200") {
    Reply(message, FailureText());
    return;
  }
  // The "gxrz" text carries literal backslash-n pairs, which become CR LF here.
  Reply(message, "[查询成功]\r\n" + ReplaceAll(doc.GetText("gxrz"), "\\n", "\r\n"));
}

}  // namespace razi
