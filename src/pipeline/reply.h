// Replies, emoji tags and log lines.
#pragma once

#include <string>
#include <string_view>

namespace razi {

// The line-break placeholder of operator-edited texts.
inline constexpr std::string_view kLineBreakPlaceholder = "[换行]";
// Every "[换行]" replaced by CR LF.
std::string ExpandLineBreaks(std::string_view text);

// Sends `text` (extended in place by the operator's tail) and an optional picture to `target`.
// When the host answers with one of its failure texts, a failure notice (or `failure_text`,
// when longer than two bytes) is sent instead and the result is false.
bool SendReply(const std::string& context, std::string_view target, std::string& text,
               std::string_view picture = {}, std::string_view failure_text = {});

// The notice of a failed text or picture send, with the reason (the host's answer) after "msg：".
std::string SendFailureNotice(std::string_view reason);

// The host's character tag for an escape text such as "\u274c".
std::string EmojiText(std::string_view escape);

// One line in the host's log, sent with the context of the latest message; dropped before the
// first message.
void WriteLog(std::string_view text);
// The same, but a line written before the first message is kept and sent with the first
// message's context (for what initialisation has to say).
void WriteLogWhenConnected(std::string_view text);
// Sends the kept lines with this context (the pipeline calls it when a message gives one).
void SendKeptLogLines(const std::string& context);
// Drops the kept lines (a plugin started afresh in the same process, as the tests do).
void DiscardKeptLogLines();

}  // namespace razi
