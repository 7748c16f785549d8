// Media delivery: pictures by web address or by local file, voice clips and videos by file, with
// the working files they pass through.
//
// Working files live in three folders of the data folder, "发送图片" + n + ".jpg" (or another
// extension) in "图片处理发送", "发送语音" + n + ".mp3" in "语音处理发送" and "发送视频" + n +
// ".mp4" in "视频处理发送", n drawn at random per delivery. A working file is always written whole
// (a temporary file renamed over it), so the host never reads half a file; a later delivery that
// draws the same number replaces it.
#pragma once

#include <string>
#include <string_view>

namespace razi::delivery {

enum class MediaKind { kPicture, kVoice, kVideo };

// Number ranges of the working files.
inline constexpr int kPictureFileCount = 300;
inline constexpr int kGhostPictureFileCount = 50;  // the ".png" pictures of the ghost avatar
inline constexpr int kVoiceFileCount = 50;
inline constexpr int kVideoFileCount = 50;

// Notices sent before a slow delivery starts.
inline constexpr std::string_view kVoiceUploadNotice = "语音正在上传中，请耐心等待...";
inline constexpr std::string_view kVideoUploadNotice = "视频正在上传中，请耐心等待...";

// The folder of a kind's working files, with no trailing separator.
std::string WorkingFolder(MediaKind kind);
// The working file number n of a kind; the extension defaults to the kind's (".jpg", ".mp3",
// ".mp4").
std::string WorkingFilePath(MediaKind kind, int number, std::string_view extension = {});
// A working file with a number drawn from 1..count (the kind's default count when 0).
std::string NewWorkingFilePath(MediaKind kind, int count = 0, std::string_view extension = {});

// Writes the bytes whole to a working file, creating its folder when missing. False when the
// file could not be written.
bool WriteWorkingFile(const std::string& path, std::string_view bytes);
// Fetches a web address with PlainGet and writes whatever came back (an empty or error body
// too: the host then refuses the file and the sender reports it) to a new working file.
// Returns the file's path.
std::string DownloadToWorkingFile(std::string_view url, MediaKind kind, int count = 0,
                                  std::string_view extension = {});

// The reason in the send failure notice when a picture has no web address.
inline constexpr std::string_view kNoPictureAddress = "未取得图片地址";

// A reply whose picture the host fetches itself from a web address. Anything but an http or
// https address (none, or a local file's name from a service's answer) sends the send failure
// notice with the reason kNoPictureAddress instead, and the result is false.
bool SendPictureByUrl(const std::string& context, std::string_view group, std::string text,
                      std::string_view url);
// A reply with a local picture file.
bool SendPictureFile(const std::string& context, std::string_view group, std::string text,
                     const std::string& path);
// Writes picture bytes to a new working picture and sends it with the text.
bool SendPictureBytes(const std::string& context, std::string_view group, std::string text,
                      std::string_view bytes, int count = kPictureFileCount,
                      std::string_view extension = ".jpg");

// Sends a voice clip (video) file to the group. When the host refuses it ("invalid file_info"
// or "数据异常" in its answer) the group is told so, with the host's answer after "msg：", and the
// result is false.
bool SendVoiceFile(const std::string& context, std::string_view group, const std::string& path);
bool SendVideoFile(const std::string& context, std::string_view group, const std::string& path);

// The whole voice (video) delivery of a web address: the upload notice, the download to a
// working file, the send.
bool SendVoiceFromUrl(const std::string& context, std::string_view group, std::string_view url);
bool SendVideoFromUrl(const std::string& context, std::string_view group, std::string_view url);

}  // namespace razi::delivery
