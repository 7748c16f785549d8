// The owner's reject command with a reason: "拒绝" + number + a reason after it (a space, a
// comma or any character that is no ASCII letter or digit ends the number). The reason goes to
// the chat reply, the author's notice and the mail; without one every text is as before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace razi {

// The longest reason, in bytes (fifty Chinese characters).
inline constexpr std::size_t kLongestRejectReason = 100;
inline constexpr const char* kRejectReasonTooLongReply =
    "拒绝原因最多50个字！\r\n例如：拒绝 1007 内容不适合公开";

struct RejectArguments {
  std::string number;
  std::string reason;  // empty without one
};

// Without a reason the number is the cleaned text with every "拒绝" removed, as it always was;
// so it is when a queued bottle has that number. Otherwise, when something follows the run of
// ASCII letters and digits after the first "拒绝" of the raw text, that run is the number and the
// rest the reason: trimmed, with "#" (the notice list's separator) removed and line breaks made
// spaces (it may end up empty).
RejectArguments RejectArgumentsOf(std::string_view cleaned_text, std::string_view raw_text);

// "拒绝原因：" + reason, or empty without a reason.
std::string RejectReasonText(std::string_view reason);

}  // namespace razi
