/*
 * Parses SMTP replies out of a buffer the caller keeps between calls, pulling more bytes through
 * the receive callback when no whole line is there. ReadLine cuts one CRLF line off the front of
 * `pending`; ReadSmtpReply joins lines sharing one code until a line without "-" after the code;
 * SmtpOffers scans the `lines` that ReadSmtpReply kept.
 */
#include "web/smtp_reply.h"

namespace razi::web {

namespace {

bool ReadLine(std::string& pending, const std::function<bool(std::string&)>& receive,
              std::string& line) {
  for (;;) {
    const std::size_t end = pending.find("\r\n");
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 2);
      return true;
    }
    // No CRLF within kLongestSmtpReply bytes: the line is refused instead of buffered further.
    if (pending.size() > kLongestSmtpReply) return false;
    const std::size_t before = pending.size();
    // A receive that fails or adds nothing ends the read, so a stalled connection cannot spin
    // here.
    if (!receive(pending) || pending.size() == before) return false;
  }
}

}  // namespace

bool ReadSmtpReply(std::string& pending, const std::function<bool(std::string& into)>& receive,
                   SmtpReply& reply) {
  reply = SmtpReply{};
  std::string line;
  for (;;) {
    if (!ReadLine(pending, receive, line) || line.size() < 3) return false;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
      if (line[i] < '0' || line[i] > '9') return false;
      code = code * 10 + (line[i] - '0');
    }
    // "250-A" followed by "550 B" is refused.
    if (!reply.lines.empty() && code != reply.code) return false;
    reply.code = code;
    if (!reply.text.empty()) reply.text += " | ";
    reply.text += line;
    // "250-SIZE 100" keeps "SIZE 100"; a bare "250" keeps empty text.
    reply.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
    if (line.size() < 4 || line[3] != '-') return true;
    if (reply.text.size() > kLongestSmtpReply) return false;
  }
}

bool SmtpOffers(const SmtpReply& ehlo, std::string_view extension, std::string* parameters) {
  for (const auto& line : ehlo.lines) {
    std::string upper = line;
    // ASCII upper-casing only, so `extension` must already be upper case.
    for (char& ch : upper) ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
    if (upper.starts_with(extension) &&
        (upper.size() == extension.size() || upper[extension.size()] == ' ' ||
         upper[extension.size()] == '=')) {
      if (parameters != nullptr) *parameters = upper.substr(extension.size());
      return true;
    }
  }
  return false;
}

}  // namespace razi::web
