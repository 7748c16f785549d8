/*
 * Cleans and builds the pieces of one SMTP mail. Address and host filters reject bad input rather
 * than repair it. Other functions find the provider domain of a server host, encode the subject as
 * RFC 2047 words, format an RFC 5322 date, build the whole base64 MIME text, dot-stuff it for
 * DATA, and mask credentials in error texts. BuildMailMessage calls EncodeMailSubject and
 * Base64Encode. Each of its header values passes through WithoutLineBreaks, so no field can add a
 * header line of its own.
 */
#include "web/mail_message.h"

#include <array>
#include <cstdio>

#include "web/encoding.h"

namespace razi::web {
namespace {

// Used on every value that ends up in a header or an SMTP command, so a CR or LF inside it cannot
// start a new line.
std::string WithoutLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n' && c != '\0') out += c;
  return out;
}

// Only spaces and tabs are trimmed; other whitespace stays and is rejected later by the character
// checks.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the UTF-8 sequence starting with this byte (1 for stray bytes).
std::size_t Utf8Length(unsigned char lead) {
  // Continuation bytes 0x80–0xBF fall through to length 1. The caller clips any length that would
  // run past the end of the text.
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string CleanMailAddress(std::string_view address) {
  // Line breaks are removed before trimming, so "a@b\r\n " becomes "a@b".
  std::string a = Trimmed(WithoutLineBreaks(address));
  std::size_t at = a.find('@');
  // Rejects empty text, a missing '@', '@' first or last, and a second '@'. Examples: "a@b"
  // passes; "@b", "a@" and "a@b@c" give empty text.
  if (a.empty() || at == std::string::npos || at == 0 || at + 1 == a.size() ||
      a.find('@', at + 1) != std::string::npos)
    return {};
  for (char c : a) {
    auto u = static_cast<unsigned char>(c);
    // Rejects space and control bytes (≤ 0x20) as well as DEL and every non-ASCII byte, so a GBK
    // address is refused rather than converted.
    if (u <= 0x20 || u >= 0x7F) return {};
    if (c == '<' || c == '>' || c == '"' || c == '\'' || c == ',' || c == ';' || c == '(' ||
        c == ')' || c == '\\' || c == '[' || c == ']')
      return {};
  }
  return a;
}

std::string CleanMailHost(std::string_view host) {
  std::string h = Trimmed(WithoutLineBreaks(host));
  // Rejects hosts longer than 253 characters.
  if (h.empty() || h.size() > 253) return {};
  // Bracketed form: at least one character inside, and only hex digits, ':' and '.'. Example:
  // "[::1]" passes, "[]" fails.
  if (h.front() == '[') {
    if (h.size() < 3 || h.back() != ']') return {};
    for (std::size_t i = 1; i + 1 < h.size(); ++i) {
      char c = h[i];
      bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return {};
    }
    return h;
  }
  for (char c : h)
    if (!IsAsciiLetterOrDigit(c) && c != '-' && c != '.') return {};
  // The trailing character is not checked here; only a leading '.' or '-' is refused.
  if (h.front() == '.' || h.front() == '-') return {};
  return h;
}

std::string MailDomainOfHost(std::string_view host) {
  for (std::string_view label : {std::string_view("smtp."), std::string_view("mail.")}) {
    // The host must be longer than the label, so "smtp." alone is returned unchanged.
    if (host.size() <= label.size()) continue;
    bool same = true;
    // The host is lowered byte by byte and compared with the lower-case label. Example:
    // "SMTP.Example.org" matches "smtp.".
    for (std::size_t i = 0; i < label.size(); ++i) same = same && AsciiLower(host[i]) == label[i];
    const std::string_view rest = host.substr(label.size());
    // The rest must contain a dot and must not start with one. Example: "smtp.localhost" leaves
    // "localhost", which has no dot, so the whole host is returned.
    if (same && rest.find('.') != std::string_view::npos && rest.front() != '.')
      return std::string(rest);
  }
  return std::string(host);
}

std::string EncodeMailSubject(std::string_view utf8) {
  const std::string subject = WithoutLineBreaks(utf8);
  // Text already containing "=?" is always encoded, so it cannot be read as an encoded word by
  // mistake.
  bool plain = subject.find("=?") == std::string::npos;
  for (char c : subject) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) plain = false;
  }
  // Plain text longer than 900 bytes is also encoded, because encoding splits it into folded
  // words.
  if (plain && subject.size() <= 900) return subject;

  // "=?UTF-8?B?" + Base64 + "?=" stays within 75 characters with at most 45 bytes of text.
  constexpr std::size_t kChunkBytes = 45;
  std::string out;
  std::size_t i = 0;
  // Each chunk grows by whole UTF-8 sequences while it stays within 45 bytes. Example: 3-byte
  // Chinese characters fill a chunk with exactly 15 of them. A sequence is at most 4 bytes, so
  // each chunk takes at least one and the loop always advances.
  while (i < subject.size()) {
    std::size_t end = i;
    while (end < subject.size()) {
      std::size_t n = Utf8Length(static_cast<unsigned char>(subject[end]));
      if (end + n > subject.size()) n = subject.size() - end;
      if (end + n - i > kChunkBytes) break;
      end += n;
    }
    // Later words go on continuation lines that begin with a space, which header folding requires.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64Encode(std::string_view(subject).substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

std::string MailDateText(std::int64_t unix_seconds) {
  static constexpr std::array<const char*, 7> kDays = {"Thu", "Fri", "Sat", "Sun",
                                                       "Mon", "Tue", "Wed"};  // from 1970-01-01
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Division truncates toward zero. For times before 1970 the fix below moves one day back, so
  // rest stays in 0..86399.
  std::int64_t days = unix_seconds / 86400, rest = unix_seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Day 0 was a Thursday, which is why kDays starts there. Example: days = 3 gives "Sun".
  const std::int64_t weekday = ((days % 7) + 7) % 7;
  // Civil date from the day number (proleptic Gregorian calendar).
  const std::int64_t z = days + 719468;
  // The shift by 719468 counts days from a March 1st in year 0. Each year then ends with the leap
  // day, and 146097 is the length of one 400-year cycle. Trace for days = 0: z 719468, era 4, doe
  // 135080, yoe 369, doy 306, mp 10, day 1, month 1, year 1970.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  // The day is not zero-padded, so day 0 prints as "Thu, 1 Jan 1970 00:00:00 +0000".
  std::snprintf(text, sizeof text, "%s, %d %s %lld %02d:%02d:%02d +0000",
                kDays[static_cast<std::size_t>(weekday)], static_cast<int>(day),
                kMonths[static_cast<std::size_t>(month - 1)], static_cast<long long>(year),
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return text;
}

std::string BuildMailMessage(const MailParts& parts) {
  // Line breaks of any kind become CR LF; NUL bytes go.
  std::string body;
  body.reserve(parts.body.size() + 16);
  // A CR LF pair, a lone CR and a lone LF each become one CR LF. Example: "a\rb\n\nc" becomes
  // "a\r\nb\r\n\r\nc".
  for (std::size_t i = 0; i < parts.body.size(); ++i) {
    char c = parts.body[i];
    if (c == '\0') continue;
    if (c == '\r') {
      if (i + 1 < parts.body.size() && parts.body[i + 1] == '\n') ++i;
      body += "\r\n";
    } else if (c == '\n') {
      body += "\r\n";
    } else {
      body += c;
    }
  }
  std::string m;
  // Addresses are written inside angle brackets with no display name.
  m += "From: <" + WithoutLineBreaks(parts.from) + ">\r\n";
  m += "To: <" + WithoutLineBreaks(parts.to) + ">\r\n";
  m += "Subject: " + EncodeMailSubject(parts.subject) + "\r\n";
  m += "Date: " + WithoutLineBreaks(parts.date) + "\r\n";
  m += "Message-ID: " + WithoutLineBreaks(parts.message_id) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\n";
  m += "Content-Transfer-Encoding: base64\r\n";
  m += "\r\n";
  const std::string encoded = Base64Encode(body);
  // append with count 76 clips the last line to what is left. An empty body gives an empty line
  // after the headers and no body lines.
  for (std::size_t i = 0; i < encoded.size(); i += 76) {
    m.append(encoded, i, 76);
    m += "\r\n";
  }
  return m;
}

std::string DotStuffForData(std::string_view message) {
  std::string out;
  out.reserve(message.size() + 8);
  // A line starts at the beginning of the text and after every LF; a '.' there is doubled.
  bool line_start = true;
  for (char c : message) {
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = c == '\n';
  }
  // A message ending in a bare LF, or in no line break at all, gets CR LF before the closing dot
  // line.
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  out += ".\r\n";
  return out;
}

std::string HideSecret(std::string_view text, std::string_view user, std::string_view secret) {
  std::string out(text);
  // With no secret there is nothing to mask, and the text is returned as it is.
  if (secret.empty()) return out;
  std::string plain_token;
  plain_token += '\0';
  plain_token += user;
  plain_token += '\0';
  plain_token += secret;
  // The three forms are the secret itself, its Base64 form as AUTH LOGIN sends it, and Base64 of
  // "\0user\0secret" as AUTH PLAIN sends it.
  const std::string forms[] = {std::string(secret), Base64Encode(secret),
                               Base64Encode(plain_token)};
  for (const auto& form : forms) {
    if (form.empty()) continue;
    // The search resumes just past the inserted "***", so the stars are never searched again.
    // Forms are replaced one after another in already masked text.
    for (std::size_t at = out.find(form); at != std::string::npos; at = out.find(form, at + 3))
      out.replace(at, form.size(), "***");
  }
  return out;
}

}  // namespace razi::web
