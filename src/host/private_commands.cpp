/*
 * Runs the commands a private message may carry: a leading '*' asks for an AI chat answer, a video
 * keyword downloads and sends a video, and the bottle pick and loop handlers also get the text.
 * Every handler is called in turn with the same text.
 */
#include "host/private_commands.h"

#include <string_view>

#include "bottles/private_pick.h"
#include "content/ai_chat.h"
#include "delivery/private_video.h"
#include "host/host_api.h"
#include "web/services.h"

namespace razi {
namespace {

struct VideoCommand {
  std::string_view word;
  std::string_view path_and_query;
};

constexpr VideoCommand kVideoCommands[] = {
    {"小姐姐视频", "/api/zzxjj.php?type=video"},
    {"漫展视频", "/api/manzhan.php?type=video"},
    {"白丝视频", "/api/baisis.php?type=video"},
    {"黑丝视频", "/api/heisis.php?type=video"},
};

}  // namespace

bool PrivateVideoCommand(const std::string& context, const std::string& sender,
                         const std::string& text) {
  for (const VideoCommand& command : kVideoCommands) {
    // The keyword must start the text and anything after it is ignored, so "白丝视频123" still
    // matches; the first matching entry wins.
    if (std::string_view(text).substr(0, command.word.size()) != command.word) continue;
    const std::string url = web::ServiceUrl(web::service::kVideos, command.path_and_query);
    const std::string path = delivery::DownloadVideoToWorkingFile(url);
    if (path.empty()) {
      // Nothing to send: the host is not asked to send an empty file.
      Host().SendPrivateMessage(context, sender, delivery::VideoFailureText("视频下载失败"));
    } else {
      delivery::SendPrivateVideoFile(context, sender, path);
    }
    return true;
  }
  return false;
}

void RunPrivateCommands(const std::string& context, const std::string& sender,
                        const std::string& text) {
  if (!text.empty() && text.front() == '*') content::SendPrivateChatAnswer(context, sender, text);
  PrivateVideoCommand(context, sender, text);
  PrivatePick(context, sender, text);
  BottleLoopTask(context, sender, text);
}

}  // namespace razi
