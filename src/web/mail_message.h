// The text of one mail as it goes over SMTP: addresses safe for the envelope commands and a MIME
// message in UTF-8 that mail clients show with its Chinese text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace razi::web {

// The address as it may stand in "MAIL FROM:<...>" / "RCPT TO:<...>" and in the From and To
// headers: CR, LF and NUL are removed first, then the rest must be printable ASCII without
// spaces, "<", ">", quotes, "," or ";", with exactly one "@" between a non-empty local part and
// domain. Empty text when the address cannot be used.
std::string CleanMailAddress(std::string_view address);

// A host name (or IPv4 address, or IPv6 address in brackets) as it may stand in an smtp:// address
// and in the certificate check: letters, digits, "-", "." (and ":" inside brackets). Spaces
// around it are dropped; empty text when it is anything else.
std::string CleanMailHost(std::string_view host);

// The provider's mail domain of an SMTP server host: the host without one leading "smtp." or
// "mail." label (any letter case) when a domain with a dot is left ("smtp.163.com" gives
// "163.com", "mail.example.org.cn" gives "example.org.cn"); any other host as it is.
std::string MailDomainOfHost(std::string_view host);

// The subject as RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters and
// never splitting a character, folded onto continuation lines; CR, LF and NUL are removed
// first. Plain ASCII without "=?" stays as it is.
std::string EncodeMailSubject(std::string_view utf8);

// "Sun, 13 Dec 2026 08:26:11 +0000" for the Date header, from seconds since 1970 (UTC).
std::string MailDateText(std::int64_t unix_seconds);

struct MailParts {
  std::string from;        // clean address
  std::string to;          // clean address
  std::string subject;     // UTF-8
  std::string body;        // UTF-8; any line breaks
  std::string date;        // Date header value
  std::string message_id;  // "<...@...>"
};

// The whole message: headers (From, To, Subject, Date, Message-ID, MIME-Version, Content-Type
// text/plain UTF-8, Content-Transfer-Encoding base64), an empty line and the body in base64
// lines of 76 characters. Every line ends in CR LF; NUL bytes of the body are dropped and its
// line breaks become CR LF before encoding.
std::string BuildMailMessage(const MailParts& parts);

// A message ready for the DATA phase of a hand-made SMTP dialogue: every line starting with "."
// gets a second one, the text ends in CR LF, and the closing ".\r\n" is appended.
std::string DotStuffForData(std::string_view message);

// The text with every occurrence of each secret (and of its Base64 forms that AUTH PLAIN and
// AUTH LOGIN send) replaced by "***": used on every error text before it leaves the mail client.
std::string HideSecret(std::string_view text, std::string_view user, std::string_view secret);

}  // namespace razi::web
