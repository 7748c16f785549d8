// HostApi: the plugin's client of the host's single request entry.
//
// Every method takes the EventContext of the event being answered, builds one request text
// (code, separator, plugin_id, fields, ...), calls the entry whose address the context names and
// returns the host's answer. A context without "api" makes every request a no-op with an empty
// answer. The separator is removed from every field first, so no text can add or shift fields.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace razi {

inline constexpr std::string_view kRequestSeparator = "%@#bee#@%";

// Builds a request text: the code, then each field preceded by the separator.
class HostRequest {
 public:
  explicit HostRequest(int code);
  HostRequest& Field(std::string_view value);
  HostRequest& Field(long long value);
  HostRequest& Flag(bool value);
  // A separator after the last field.
  HostRequest& Trailing();
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

using CardTexts = std::array<std::string, 5>;

class HostApi {
 public:
  // ---- Requests to the host ----
  void LogOutput(const std::string& context, std::string_view text) const;
  std::string SendGroupMessage(const std::string& context, std::string_view target,
                               std::string_view text, std::string_view picture = {}) const;
  std::string SendGroupVideo(const std::string& context, std::string_view target,
                             std::string_view media) const;
  std::string SendGroupVoice(const std::string& context, std::string_view target,
                             std::string_view media) const;
  std::string SendGroupTextCard(const std::string& context, std::string_view target,
                                std::string_view title, std::string_view content) const;
  std::string GetUserNickname(const std::string& context, std::string_view user) const;
  std::string SendGroupBigImageCard(const std::string& context, std::string_view target,
                                    const CardTexts& texts) const;
  std::string SendGroupThumbnailCard(const std::string& context, std::string_view target,
                                     const CardTexts& texts) const;
  std::string UploadImageFile(const std::string& context, std::string_view path) const;
  std::string GetUserAvatar(const std::string& context, std::string_view user, int size = 0) const;
  std::string SendPrivateMessage(const std::string& context, std::string_view target,
                                 std::string_view text, std::string_view picture = {}) const;
  std::string SendPrivateVideo(const std::string& context, std::string_view target,
                               std::string_view media) const;
  // Kills and restarts the host process (Windows hosts only); returns whether it was started.
  bool RestartHost() const;

  // Sends a finished request text to the entry the context names; empty when there is none.
  std::string Call(const std::string& context, const std::string& request) const;

  // ---- Local operations (no host call) ----
  static std::string MentionTag(std::string_view id);
  // The id inside the first mention tag of a text, or empty.
  static std::string MentionedId(std::string_view text);
  // The address inside the first picture tag (",url=" ... "]") of a text, or empty.
  static std::string PictureAddress(std::string_view text);
  static std::string FaceTag(std::string_view id);
  static std::string UnicodeTag(std::string_view escape);
  // A tappable command link; `enter` sends the command at once instead of filling the input.
  static std::string InlineCommandLink(std::string_view label, std::string_view command,
                                       bool enter);
  // The command line RestartHost runs.
  static std::string RestartCommandLine(unsigned long process_id, std::string_view run_dir,
                                        std::string_view exe_name);

 private:
  std::string Reply(const std::string& context, HostRequest& request) const;
};

// The process-wide client, created when the library is loaded.
const HostApi& Host();

}  // namespace razi
