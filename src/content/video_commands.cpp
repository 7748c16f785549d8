/*
 * Serves the video commands. Each table word is matched at the start of the message; a match posts
 * the upload notice, then downloads the clip from the video service into a working file and sends
 * it as a video. "变装视频" instead reads a JSON answer that names the clip's address. Every matching
 * entry runs, because the loop does not stop at the first match.
 */
#include "content/video_commands.h"

#include <string>
#include <string_view>

#include "content/command_match.h"
#include "delivery/media.h"
#include "pipeline/reply.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"

namespace razi::content {
namespace {

// One command: its trigger word and the request sent to the video service.
struct VideoCommand {
  std::string_view word;  // matched at the beginning of the message
  std::string_view path_and_query;
};

// Services that answer with the video itself.
constexpr VideoCommand kCommands[] = {
    {"小姐姐视频", "/api/zzxjj.php?type=video"}, {"漫展视频", "/api/manzhan.php?type=video"},
    {"白丝视频", "/api/baisis.php?type=video"},  {"黑丝视频", "/api/heisis.php?type=video"},
    {"动态壁纸", "/api/pcfjsp.php?"},            {"女大视频", "/api/nvda.php?type=video"},
    {"某明星", "/api/mmx.php?type=video"},       {"翻唱视频", "/api/ks_fc.php?type=video"},
};

// The notice goes out before the download starts.
void SendNotice(const GroupMessage& msg) {
  std::string notice(delivery::kVideoUploadNotice);
  SendReply(msg.context, msg.group, notice);
}

void SendClip(const GroupMessage& msg, std::string_view url) {
  delivery::SendVideoFile(msg.context, msg.group,
                          delivery::DownloadToWorkingFile(url, delivery::MediaKind::kVideo));
}

}  // namespace

void VideoCommands(const GroupMessage& msg) {
  for (const VideoCommand& c : kCommands) {
    // This is a prefix match, so "白丝视频来一个" also runs.
    if (!BeginsWith(msg, c.word)) continue;
    SendNotice(msg);
    SendClip(msg, web::ServiceUrl(web::service::kVideos, c.path_and_query));
  }
  if (BeginsWith(msg, "变装视频")) {
    // This service answers JSON naming the video; its text is read as it comes.
    SendNotice(msg);
    web::JsonDoc doc;
    // The body is parsed without GBK conversion and the parse result is not checked; whatever
    // GetText returns for "url" is downloaded.
    doc.Parse(web::WebRequest(web::ServiceUrl(web::service::kVideos, "/API/weishi/api.php")));
    SendClip(msg, doc.GetText("url"));
  }
}

}  // namespace razi::content
