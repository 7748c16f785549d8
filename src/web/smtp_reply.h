// Reading an SMTP server's replies: the portable part of the Windows mail client's dialogue
// (the Linux build speaks SMTP through libcurl).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace razi::web {

// The longest reply (all its lines) and the longest unread text a connection keeps.
inline constexpr std::size_t kLongestSmtpReply = 64 * 1024;

struct SmtpReply {
  int code = 0;
  std::string text;                // every line, joined by " | "
  std::vector<std::string> lines;  // each line after its code and separator
};

// Reads one reply from `pending` (text received and not read yet), calling `receive` to append
// more to it when no whole line is there. Lines end in CRLF and start with three digits; "-"
// after them marks a line that another follows. False when the connection ended, a line is
// malformed, a continuation line carries another code than the first, or the reply grows past
// kLongestSmtpReply; the reply is then not to be used.
bool ReadSmtpReply(std::string& pending, const std::function<bool(std::string& into)>& receive,
                   SmtpReply& reply);

// Whether an EHLO reply offers the extension (upper case, "STARTTLS", "AUTH"): a line that is
// the name alone or the name followed by " " or "=". `parameters` gets the rest of that line,
// upper-cased.
bool SmtpOffers(const SmtpReply& ehlo, std::string_view extension,
                std::string* parameters = nullptr);

}  // namespace razi::web
