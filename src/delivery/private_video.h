// Videos delivered to one user in private chat: the clip downloaded to a working file of
// "视频处理发送", then handed to the host with SendPrivateVideo.
#pragma once

#include <string>
#include <string_view>

namespace razi::delivery {

// Downloads the address with PlainGet into "视频处理发送\发送视频<n>.mp4" (n a random 1 to 50,
// an older file of that name overwritten) and returns the file's full path; empty when nothing
// came back (no address, no answer, an empty body) or the file could not be written.
std::string DownloadVideoToWorkingFile(std::string_view url);

// Sends the file privately. When the host answers with one of its failure texts, the sender
// gets the video failure notice with the host's answer, and the result is false.
bool SendPrivateVideoFile(const std::string& context, const std::string& sender,
                          const std::string& path);

// The failure notice of a video send, with the reason after "msg：".
std::string VideoFailureText(std::string_view reason);

}  // namespace razi::delivery
