/*
 * Downloads and sends pictures, voice and video to a group through the host. Info maps each media
 * kind to a working folder under DataDir, a file stem, a default extension and a number of file
 * slots. New files take a random slot number, so file names repeat across calls. Pictures go
 * through SendReply with an address or a file path. Voice and video go to the host's own senders,
 * whose answer is checked for a refusal and turned into a failure notice. SendVoiceFromUrl and
 * SendVideoFromUrl run the notice, the download and the send in that order.
 */
#include "delivery/media.h"

#include "common/random.h"
#include "common/text.h"
#include "host/host_api.h"
#include "host/plugin.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "web/http_client.h"

namespace razi::delivery {
namespace {

// Naming for one media kind: working folder, file-name stem, default extension and slot count.
struct KindInfo {
  const char* folder;
  const char* stem;
  const char* extension;
  int count;
};

KindInfo Info(MediaKind kind) {
  switch (kind) {
    case MediaKind::kVoice:
      return {"语音处理发送", "发送语音", ".mp3", kVoiceFileCount};
    case MediaKind::kVideo:
      return {"视频处理发送", "发送视频", ".mp4", kVideoFileCount};
    case MediaKind::kPicture:
      // The picture case falls out of the switch to the return below, so any value outside the
      // listed cases also gets the picture settings.
      break;
  }
  return {"图片处理发送", "发送图片", ".jpg", kPictureFileCount};
}

// The host's answer is scanned for these two markers; any other answer counts as success.
bool HostRefused(std::string_view answer) {
  return Contains(answer, "invalid file_info") || Contains(answer, "数据异常");
}

bool SendMediaFile(const std::string& context, std::string_view group, std::string_view answer,
                   std::string_view failure_line) {
  if (!HostRefused(answer)) return true;
  // The failure notice goes out as it is: no message tail.
  const std::string notice = EmojiText("\\u274c") + std::string(failure_line) + "\r\n" +
                             EmojiText("\\ud83d\\udcac") + "msg：" + std::string(answer);
  Host().SendGroupMessage(context, group, notice);
  return false;
}

}  // namespace

// No separator is added between DataDir() and the folder name.
std::string WorkingFolder(MediaKind kind) { return DataDir() + Info(kind).folder; }

std::string WorkingFilePath(MediaKind kind, int number, std::string_view extension) {
  const KindInfo info = Info(kind);
  // For example, kVoice with number 3 and an empty extension gives the voice folder, a separator,
  // then "发送语音3.mp3".
  return WorkingFolder(kind) + platform::kPathSeparator + info.stem + std::to_string(number) +
         (extension.empty() ? std::string(info.extension) : std::string(extension));
}

std::string NewWorkingFilePath(MediaKind kind, int count, std::string_view extension) {
  // A count of zero or less means the kind's own slot count; the number is drawn between 1 and
  // count.
  if (count <= 0) count = Info(kind).count;
  return WorkingFilePath(kind, static_cast<int>(RandomInt(1, count)), extension);
}

bool WriteWorkingFile(const std::string& path, std::string_view bytes) {
  // The folder is taken up to the last separator and created when missing; a path without a
  // separator is written as it is.
  const std::size_t cut = path.find_last_of(platform::kPathSeparator);
  if (cut != std::string::npos && !platform::DirectoryExists(path.substr(0, cut)))
    CreateFolderTree(path.substr(0, cut));
  return platform::WriteFileAtomic(path, bytes);
}

std::string DownloadToWorkingFile(std::string_view url, MediaKind kind, int count,
                                  std::string_view extension) {
  const std::string path = NewWorkingFilePath(kind, count, extension);
  // The path is returned for sending; the write's result is not passed on.
  WriteWorkingFile(path, web::PlainGet(url));
  return path;
}

bool SendPictureByUrl(const std::string& context, std::string_view group, std::string text,
                      std::string_view url) {
  // Addresses often come from a service's answer: only a web address may reach the host, never a
  // local file's name. Without one (a service with no address, an answer naming none) the picture
  // cannot come: the send fails as a refused one does, and the text that promises it stays back.
  if (!web::IsWebUrl(url)) {
    Host().SendGroupMessage(context, group, SendFailureNotice(kNoPictureAddress));
    return false;
  }
  return SendReply(context, group, text, url);
}

bool SendPictureFile(const std::string& context, std::string_view group, std::string text,
                     const std::string& path) {
  // The file path is handed to SendReply as the picture.
  return SendReply(context, group, text, path);
}

bool SendPictureBytes(const std::string& context, std::string_view group, std::string text,
                      std::string_view bytes, int count, std::string_view extension) {
  const std::string path = NewWorkingFilePath(MediaKind::kPicture, count, extension);
  // The bytes fill a randomly numbered picture slot, and that file is then sent.
  WriteWorkingFile(path, bytes);
  return SendReply(context, group, text, path);
}

bool SendVoiceFile(const std::string& context, std::string_view group, const std::string& path) {
  return SendMediaFile(context, group, Host().SendGroupVoice(context, group, path),
                       "本次机器人发送语音消息失败！");
}

bool SendVideoFile(const std::string& context, std::string_view group, const std::string& path) {
  return SendMediaFile(context, group, Host().SendGroupVideo(context, group, path),
                       "本次机器人发送视频消息失败！");
}

bool SendVoiceFromUrl(const std::string& context, std::string_view group, std::string_view url) {
  std::string notice(kVoiceUploadNotice);
  // The upload notice goes out before the download starts.
  SendReply(context, group, notice);
  return SendVoiceFile(context, group, DownloadToWorkingFile(url, MediaKind::kVoice));
}

bool SendVideoFromUrl(const std::string& context, std::string_view group, std::string_view url) {
  std::string notice(kVideoUploadNotice);
  SendReply(context, group, notice);
  return SendVideoFile(context, group, DownloadToWorkingFile(url, MediaKind::kVideo));
}

}  // namespace razi::delivery
