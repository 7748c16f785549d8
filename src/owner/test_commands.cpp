// Test commands any member may use: the card kinds, a voice clip and the character tags.
#include "common/text.h"
#include "host/host_api.h"
#include "host/plugin.h"
#include "owner/owner.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"

namespace razi {
namespace {

// Sample links of the card test.
constexpr std::string_view kSampleInvitation = "https://qun.qq.com/";
constexpr std::string_view kSampleProfileOwner = "10001";
constexpr std::string_view kSampleProfileOther = "10002";

// A link through the link-forwarding service; the link itself when that service is not set.
std::string Forwarded(const std::string& target) {
  // The target is encoded into the service's query string. When the service is not set, the
  // wrapped link is empty and the bare target is returned.
  const std::string wrapped =
      web::ServiceUrl(web::service::kLinkForward, "/url?url=" + web::ScriptUrlEncode(target, 1));
  return wrapped.empty() ? target : wrapped;
}

// Sends four messages in order: a text card, a thumbnail card carrying both forwarded avatar
// links, a big-image card with the uploaded picture, and a plain reply with the second link.
void CardTest(const GroupMessage& message) {
  const HostApi& host = Host();
  host.SendGroupTextCard(message.context, message.group, "测试", "测试卡片文本");
  const std::string first = Forwarded(AvatarUrl(kSampleProfileOwner));
  const std::string second = Forwarded(AvatarUrl(kSampleProfileOther));
  host.SendGroupThumbnailCard(
      message.context, message.group,
      {"缩略图卡片\r\n112", "1111\r\n112\r\n112\r\n112\r\n112", "1111", first, second});
  // The host's answer to the upload becomes the last field of the big-image card.
  const std::string uploaded = host.UploadImageFile(
      message.context, DataDir() + "图片处理发送" + platform::kPathSeparator + "发送图片5.jpg");
  host.SendGroupBigImageCard(
      message.context, message.group,
      {"大图卡片", "222", "222", Forwarded(std::string(kSampleInvitation)), uploaded});
  // Not const, because SendReply appends the operator's tail to it in place.
  std::string text = "链接发送" + second;
  SendReply(message.context, message.group, text);
}

// The service's answer is converted from UTF-8 to GBK before parsing. An empty data.song_url skips
// the download, so the file is written empty and still sent as voice.
void VoiceTest(const GroupMessage& message) {
  web::JsonDoc doc;
  doc.Parse(
      web::Utf8ToGbk(web::WebRequest(web::ServiceUrl(web::service::kVoice, "/api/changya.php"))));
  const std::string song_url = doc.GetText("data.song_url");
  const std::string bytes = song_url.empty() ? std::string() : web::PlainGet(song_url);
  const std::string file = DataDir() + "测试语音.mp3";
  platform::WriteFileAtomic(file, bytes);
  Host().SendGroupVoice(message.context, message.group, file);
}

// Takes the text by value because SendReply needs a string it can extend.
void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

// substr stops at the end of the text, so a text shorter than the word just compares unequal.
bool StartsWith(std::string_view text, std::string_view word) {
  return text.substr(0, word.size()) == word;
}

}  // namespace

// The two tests need the exact word; the other three take the command word as a prefix and pass on
// the text with that word removed.
void TestCommands(const GroupMessage& message) {
  const std::string& text = message.text;
  if (text == "卡片测试") {
    CardTest(message);
  } else if (text == "语音测试") {
    VoiceTest(message);
  } else if (StartsWith(text, "表情")) {
    Reply(message, EmojiText(RemoveEverywhere(text, "表情")));
  } else if (StartsWith(text, "编码")) {
    // The same host tag conversion that EmojiText uses, applied to whatever follows "编码".
    Reply(message, HostApi::UnicodeTag(RemoveEverywhere(text, "编码")));
  } else if (StartsWith(text, "昵称")) {
    Reply(message, FetchQQNickname(RemoveEverywhere(text, "昵称")));
  }
}

}  // namespace razi
