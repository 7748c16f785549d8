/*
 * Implements the host client: HostRequest accumulates the request text, and the HostApi methods
 * fill it from the event context before handing it to the raw entry. Most requests start with the
 * plugin_id read from the context. Sending requests go through Reply, which appends msg_id,
 * event_id and a trailing separator, while queries go straight to Call. Call reads the entry
 * address from the same context, so a context without one gives an empty answer and makes no call.
 * The static helpers only format or parse tag text locally.
 */
#include "host/host_api.h"

#include <string>

#include "common/text.h"
#include "host/event_context.h"
#include "host/host_entry.h"
#include "platform/platform.h"

namespace razi {

// ---- HostRequest ------------------------------------------------------------------------------

HostRequest::HostRequest(int code) : text_(std::to_string(code)) {}

HostRequest& HostRequest::Field(std::string_view value) {
  text_.append(kRequestSeparator);
  // A field without the separator is appended as it is; otherwise every occurrence is stripped, so
  // "a%@#bee#@%b" becomes "ab" and the field count stays fixed.
  if (value.find(kRequestSeparator) == std::string_view::npos) {
    text_.append(value);
  } else {
    text_.append(RemoveEverywhere(value, kRequestSeparator));
  }
  return *this;
}

HostRequest& HostRequest::Field(long long value) { return Field(std::to_string(value)); }

// Booleans go as "1" or "0"; every send request here passes false.
HostRequest& HostRequest::Flag(bool value) { return Field(value ? "1" : "0"); }

HostRequest& HostRequest::Trailing() {
  text_.append(kRequestSeparator);
  return *this;
}

// ---- Requests -----------------------------------------------------------------------------

namespace {

// The host's numeric request codes; each one becomes the first text of a request, written in
// decimal.
enum Code : int {
  kLogOutput = 1,
  kSendGroupMessage = 34,
  kSendGroupVideo = 35,
  kSendGroupVoice = 36,
  kSendGroupTextCard = 39,
  kGetUserNickname = 40,
  kSendGroupBigImageCard = 41,
  kSendGroupThumbnailCard = 43,
  kUploadImageFile = 45,
  kGetUserAvatar = 49,
  kSendPrivateMessage = 52,
  kSendPrivateVideo = 53,
};

HostRequest WithPluginId(int code, const std::string& context) {
  HostRequest request(code);
  request.Field(ReadEventContext(context).plugin_id);
  return request;
}

}  // namespace

// A null answer pointer reads as empty text; the answer is copied into a new string before
// returning.
std::string HostApi::Call(const std::string& context, const std::string& request) const {
  std::uintptr_t address = ReadEventContext(context).api;
  if (address == 0) return {};
  // CallHostEntry copes with an entry that pops its argument as well as one that does not.
  const char* answer = CallHostEntry(address, request.c_str());
  return answer == nullptr ? std::string() : std::string(answer);
}

// Reply-bearing requests end with msg_id, event_id and a trailing separator.
std::string HostApi::Reply(const std::string& context, HostRequest& request) const {
  // The context is parsed again here, after WithPluginId; these fields go after whatever the
  // caller added, so callers must finish their own fields first.
  const EventFields& fields = ReadEventContext(context);
  request.Field(fields.msg_id).Field(fields.event_id).Trailing();
  return Call(context, request.Text());
}

void HostApi::LogOutput(const std::string& context, std::string_view text) const {
  Call(context, WithPluginId(kLogOutput, context).Field(text).Trailing().Text());
}

std::string HostApi::SendGroupMessage(const std::string& context, std::string_view target,
                                      std::string_view text, std::string_view picture) const {
  HostRequest request = WithPluginId(kSendGroupMessage, context);
  request.Field(target).Field(text).Field(picture).Flag(false);
  return Reply(context, request);
}

std::string HostApi::SendGroupVideo(const std::string& context, std::string_view target,
                                    std::string_view media) const {
  HostRequest request = WithPluginId(kSendGroupVideo, context);
  request.Field(target).Field(media).Flag(false);
  return Reply(context, request);
}

std::string HostApi::SendGroupVoice(const std::string& context, std::string_view target,
                                    std::string_view media) const {
  HostRequest request = WithPluginId(kSendGroupVoice, context);
  request.Field(target).Field(media).Flag(false);
  return Reply(context, request);
}

std::string HostApi::SendGroupTextCard(const std::string& context, std::string_view target,
                                       std::string_view title, std::string_view content) const {
  HostRequest request = WithPluginId(kSendGroupTextCard, context);
  request.Field(target).Field(title).Field(content);
  return Reply(context, request);
}

std::string HostApi::GetUserNickname(const std::string& context, std::string_view user) const {
  // Queries like this one end without a trailing separator, unlike log output and the upload
  // request.
  return Call(context, WithPluginId(kGetUserNickname, context).Field(user).Text());
}

namespace {
HostRequest CardRequest(int code, const std::string& context, std::string_view target,
                        const CardTexts& texts) {
  HostRequest request = WithPluginId(code, context);
  request.Field(target);
  // All five texts are always written, empty ones included, so every card request has the target
  // plus five fields.
  for (const std::string& text : texts) request.Field(text);
  return request;
}
}  // namespace

std::string HostApi::SendGroupBigImageCard(const std::string& context, std::string_view target,
                                           const CardTexts& texts) const {
  HostRequest request = CardRequest(kSendGroupBigImageCard, context, target, texts);
  return Reply(context, request);
}

std::string HostApi::SendGroupThumbnailCard(const std::string& context, std::string_view target,
                                            const CardTexts& texts) const {
  HostRequest request = CardRequest(kSendGroupThumbnailCard, context, target, texts);
  return Reply(context, request);
}

std::string HostApi::UploadImageFile(const std::string& context, std::string_view path) const {
  // This request carries no plugin_id.
  return Call(context, HostRequest(kUploadImageFile).Field(path).Trailing().Text());
}

std::string HostApi::GetUserAvatar(const std::string& context, std::string_view user,
                                   int size) const {
  // The size goes as decimal text; the default is 0.
  return Call(context, WithPluginId(kGetUserAvatar, context).Field(user).Field(size).Text());
}

std::string HostApi::SendPrivateMessage(const std::string& context, std::string_view target,
                                        std::string_view text, std::string_view picture) const {
  HostRequest request = WithPluginId(kSendPrivateMessage, context);
  request.Field(target).Field(text).Field(picture).Flag(false);
  return Reply(context, request);
}

std::string HostApi::SendPrivateVideo(const std::string& context, std::string_view target,
                                      std::string_view media) const {
  HostRequest request = WithPluginId(kSendPrivateVideo, context);
  request.Field(target).Field(media).Flag(false);
  return Reply(context, request);
}

bool HostApi::RestartHost() const {
  // The hidden cmd runs the whole line, and its & operator chains the kill, start and exit steps.
  std::string command =
      "cmd /c " + RestartCommandLine(platform::CurrentProcessId(), platform::HostRunDirectory(),
                                     platform::HostExecutableName());
  return platform::StartHiddenCommand(command);
}

// ---- Local operations -----------------------------------------------------------------------

std::string HostApi::MentionTag(std::string_view id) { return "<@!" + std::string(id) + ">"; }

std::string HostApi::MentionedId(std::string_view text) { return Between(text, "<@!", ">"); }

std::string HostApi::PictureAddress(std::string_view text) { return Between(text, ",url=", "]"); }

std::string HostApi::FaceTag(std::string_view id) { return "[bq" + std::string(id) + "]"; }

std::string HostApi::UnicodeTag(std::string_view escape) {
  return "[uc=" + std::string(escape) + "]";
}

std::string HostApi::InlineCommandLink(std::string_view label, std::string_view command,
                                       bool enter) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // The command is converted to UTF-8 and then percent-encoded, keeping only letters, digits and
  // -_.~; a space (0x20) becomes %20.
  for (unsigned char c : platform::GbkToUtf8(command)) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.' || c == '~';
    if (keep) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  std::string link = "[";
  link.append(label);
  link.append("] (mqqapi://aio/inlinecmd?command=");
  link.append(encoded);
  link.append(enter ? "&reply=false&enter=true)" : "&reply=false&enter=false)");
  return link;
}

std::string HostApi::RestartCommandLine(unsigned long process_id, std::string_view run_dir,
                                        std::string_view exe_name) {
  std::string exe(exe_name);
  // With a known process id, only that process is killed and the executable is restarted from the
  // run directory; with id 0, every process of that name is killed and it is started by name
  // alone.
  if (process_id != 0) {
    return "taskkill /f /pid " + std::to_string(process_id) + " &start \"\" \"" +
           std::string(run_dir) + "\\" + exe + "\" &exit";
  }
  return "taskkill /f /im \"" + exe + "\" &start \"\" \"" + exe + "\" &exit";
}

// Created on the first call and shared afterwards.
const HostApi& Host() {
  static const HostApi api;
  return api;
}

}  // namespace razi
