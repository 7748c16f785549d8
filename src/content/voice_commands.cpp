#include "content/voice_commands.h"

#include <string>
#include <string_view>

#include "common/text.h"
#include "content/command_match.h"
#include "delivery/media.h"
#include "host/host_api.h"
#include "pipeline/reply.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"

namespace razi::content {
namespace {

void SendNotice(const GroupMessage& msg) {
  std::string notice(delivery::kVoiceUploadNotice);
  SendReply(msg.context, msg.group, notice);
}

// Downloads a clip and sends it as a voice message.
void SendClip(const GroupMessage& msg, std::string_view url) {
  delivery::SendVoiceFile(msg.context, msg.group,
                          delivery::DownloadToWorkingFile(url, delivery::MediaKind::kVoice));
}

// A service that answers with the clip itself.
void SendDirectClip(const GroupMessage& msg, const std::string& path_and_query) {
  SendNotice(msg);
  SendClip(msg, web::ServiceUrl(web::service::kVoice, path_and_query));
}

// A service that answers with JSON naming the clip's address in "audiopath".
void SendNamedClip(const GroupMessage& msg, std::string_view path) {
  SendNotice(msg);
  web::JsonDoc doc;
  doc.Parse(web::Utf8ToGbk(
      web::WebRequest(web::ServiceUrl(web::service::kVoice, std::string(path) + "?type=mp3"))));
  SendClip(msg, doc.GetText("audiopath"));
}

// An address behind the link-forwarding service, as the music card carries it. Without a
// configured forwarder the card carries the address itself.
std::string Forwarded(const std::string& address) {
  const std::string wrapped = web::ServiceUrl(web::service::kLinkForward, "/url?url=");
  return wrapped.empty() ? address : wrapped + address;
}

void RequestSong(const GroupMessage& msg) {
  const std::string song = RemoveEverywhere(msg.text, "点歌");
  SendNotice(msg);
  web::JsonDoc doc;
  doc.Parse(web::Utf8ToGbk(web::WebRequest(web::ServiceUrl(
      web::service::kMusic, "/api/wangyi.php?msg=" + web::ScriptUrlEncode(song) + "&n=1"))));
  const std::string singer = doc.GetText("data.name");
  const std::string cover = doc.GetText("data.cover");
  const std::string source = doc.GetText("data.src");
  if (source.size() <= 9) {
    std::string reply = "歌曲分享失败！请稍后重试。";
    SendReply(msg.context, msg.group, reply);
    return;
  }
  Host().SendGroupThumbnailCard(
      msg.context, msg.group,
      CardTexts{"点击播放->", "歌名->" + song + "\r\n歌手->" + singer, "用户点歌->" + song,
                Forwarded(cover), Forwarded(source)});
  SendClip(msg, source);
}

}  // namespace

void VoiceCommands(const GroupMessage& msg) {
  if (BeginsWith(msg, "发送语音")) {
    SendDirectClip(msg, "/api/voice/?text=" +
                            web::ScriptUrlEncode(RemoveEverywhere(msg.text, "发送语音")));
  }
  if (IsExactly(msg, "唱一首歌")) SendDirectClip(msg, "/api/changya.php?type=mp3");
  if (IsExactly(msg, "绿茶语音")) SendNamedClip(msg, "/api/greentea/");
  if (IsExactly(msg, "御姐语音")) SendNamedClip(msg, "/api/yujie/");
  if (IsExactly(msg, "怼人语音")) SendNamedClip(msg, "/api/duiren/");
  if (BeginsWith(msg, "点歌")) RequestSong(msg);
}

}  // namespace razi::content
