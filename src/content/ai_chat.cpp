/*
 * Builds the chat answer. It strips every "*", queries the chat-bot service with the credentials
 * from the settings file and reads data.info.text from the JSON. It then rewrites the line-break
 * markers and one name before the answer is returned or sent privately.
 */
#include "content/ai_chat.h"

#include "common/text.h"
#include "host/host_api.h"
#include "store/ini_store.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"

namespace razi::content {
namespace {

std::string Credential(std::string_view key) {
  return IniStore::ReadValue(kSettingsFile, kChatSection, key, "");
}

}  // namespace

std::string ChatReply(std::string_view message) {
  const std::string text = RemoveEverywhere(message, "*");
  // A message made only of asterisks, such as "***", is empty here and gets the request example
  // instead of a query.
  if (text.empty()) return "请发送聊天内容！\r\n例如：下午好";
  const std::string appid = Credential("appid");
  const std::string userid = Credential("userid");
  std::string body;
  // Both credentials must be set; otherwise body stays empty and is parsed as it is.
  if (!appid.empty() && !userid.empty()) {
    // The credentials go into the query encoded, so a stray "&" in a setting stays one value.
    body = web::WebRequest(web::ServiceUrl(
        web::service::kChat, "/bot?appid=" + web::ScriptUrlEncode(appid, 1) +
                                 "&userid=" + web::ScriptUrlEncode(userid, 1) +
                                 "&spoken=" + web::ScriptUrlEncode(text)));
  }
  web::JsonDoc doc;
  doc.Parse(web::Utf8ToGbk(body));
  const std::string answer = ReplaceAll(doc.GetText("data.info.text"), "{br}", "\r\n");
  // That exact service answer is replaced by the short request text.
  if (answer == "slu处理出错！") return "请发送聊天内容！";
  return ReplaceAll(answer, "小思", "小酷");
}

void SendPrivateChatAnswer(const std::string& context, const std::string& user,
                           std::string_view message) {
  Host().SendPrivateMessage(context, user, ChatReply(message));
}

}  // namespace razi::content
