/*
 * Handles "搜图" and "搜表情". The command word is stripped from the message to give the keyword, the
 * picture-search service is queried, and the found picture is sent by its address or a not-found
 * reply goes out.
 */
#include "content/picture_search.h"

#include "common/text.h"
#include "delivery/media.h"
#include "pipeline/reply.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"

namespace razi::content {

void SearchPicture(const GroupMessage& msg, std::string_view word) {
  // The word chooses the endpoint, the answer field that is read and the reply texts.
  const bool emote = word == "搜表情";
  // RemoveEverywhere drops every occurrence of the word, not only the leading one.
  const std::string keyword = RemoveEverywhere(msg.text, word);
  // Only the bare word gets the prompt; a word followed by spaces still queries.
  if (msg.text == word) {
    // Nothing to search for: the prompt, and no request.
    std::string prompt = "请发送搜图＋内容！";
    SendReply(msg.context, msg.group, prompt);
    return;
  }
  const std::string path = emote ? "/api/bbq_ss.php?count=2&msg=" : "/api/img/360?msg=";
  web::JsonDoc doc;
  // The && skips the code check when parsing fails, and picture is then left empty.
  const bool answered = doc.Parse(web::WebRequest(web::ServiceUrl(
                            web::service::kPictureSearch, path + web::ScriptUrlEncode(keyword)))) &&
                        doc.GetText("code") == "200";
  // Emote answers are read at index 1 of "data", since the request asks for two.
  const std::string picture = answered ? doc.GetText(emote ? "data[1]" : "data.url") : "";
  // An answer without a web address found nothing the host could send.
  if (web::IsWebUrl(picture)) {
    delivery::SendPictureByUrl(msg.context, msg.group, emote ? "表情搜索完成！" : "图片搜索完成！",
                               picture);
  } else {
    std::string reply =
        emote ? "未找到这个表情，请换个关键词再试！" : "未找到这张图，请换个关键词再试！";
    SendReply(msg.context, msg.group, reply);
  }
}

}  // namespace razi::content
