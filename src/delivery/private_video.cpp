/*
 * Delivers a video to one user in private chat: a web address is downloaded into a randomly
 * numbered working file, and that path is handed to the host. The caller makes the download and
 * the send as two separate calls. A failed send tells the user with the video failure notice.
 */
#include "delivery/private_video.h"

#include "common/number.h"
#include "common/random.h"
#include "common/text.h"
#include "host/host_api.h"
#include "host/plugin.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "web/http_client.h"

namespace razi::delivery {

std::string DownloadVideoToWorkingFile(std::string_view url) {
  // The number is drawn before the checks below, so a draw is spent even when nothing is written.
  const std::int64_t n = RandomInt(1, 50);
  if (url.empty() || DataDir().empty()) return "";
  const std::string bytes = web::PlainGet(url);
  if (bytes.empty()) return "";
  const std::string folder = DataDir() + "视频处理发送";
  CreateFolderTree(folder);  // made at initialisation; again when removed since
  const std::string path = folder + platform::kPathSeparator + "发送视频" + DecimalText(n) + ".mp4";
  // A failed write returns empty rather than a path to a missing or partial file.
  if (!platform::WriteFileAtomic(path, bytes)) return "";
  return path;
}

std::string VideoFailureText(std::string_view reason) {
  return EmojiText("\\u274c") + "本次机器人发送视频消息失败！\r\n" + EmojiText("\\ud83d\\udcac") +
         "msg：" + std::string(reason);
}

bool SendPrivateVideoFile(const std::string& context, const std::string& sender,
                          const std::string& path) {
  const std::string answer = Host().SendPrivateVideo(context, sender, path);
  // Any answer without either failure text counts as sent, an empty answer included.
  if (!Contains(answer, "invalid file_info") && !Contains(answer, "数据异常")) return true;
  Host().SendPrivateMessage(context, sender, VideoFailureText(answer));
  return false;
}

}  // namespace razi::delivery
