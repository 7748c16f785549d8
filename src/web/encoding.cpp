/*
 * Text encodings for web use: two percent-encoders that turn GBK input into UTF-8 first, UTF-8 and
 * GBK conversions, a charset recoder that copies a stream object's byte-order-mark handling, and
 * standard Base64. The platform layer does the character conversions; these functions add the
 * escaping and the mark handling around them.
 */
#include "web/encoding.h"

#include "platform/platform.h"

namespace razi::web {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void AppendPercent(std::string& out, unsigned char c) {
  out += '%';
  // High nibble first, upper-case digits: byte 0xE4 becomes "%E4".
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

// Mode 1 escapes the reserved characters too; any other mode keeps them. Each byte of 0x80 or
// above, that is every byte of a multi-byte UTF-8 character, is escaped on its own.
std::string ScriptUrlEncode(std::string_view text, int mode) {
  // Unescaped by both functions: letters, digits and - _ . ! ~ * ' ( ). encodeURI also keeps
  // the reserved characters ; , / ? : @ & = + $ and #.
  const std::string_view unreserved = "-_.!~*'()";
  const std::string_view reserved = ";,/?:@&=+$#";
  std::string utf8 = platform::GbkToUtf8(text);
  std::string out;
  out.reserve(utf8.size() * 3);
  for (char ch : utf8) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = c < 0x80 && (IsAsciiAlnum(c) || unreserved.find(ch) != std::string_view::npos ||
                             (mode != 1 && reserved.find(ch) != std::string_view::npos));
    if (keep)
      out += ch;
    else
      AppendPercent(out, c);
  }
  return out;
}

std::string PercentEncode(std::string_view text, bool to_utf8, bool keep_safe) {
  const std::string_view safe = "'()*-._";
  std::string bytes = to_utf8 ? platform::GbkToUtf8(text) : std::string(text);
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    // NUL bytes are dropped, not encoded.
    if (c == 0) continue;
    if (keep_safe && c < 0x80 && (IsAsciiAlnum(c) || safe.find(ch) != std::string_view::npos))
      out += ch;
    else if (c == ' ')
      out += '+';
    else
      AppendPercent(out, c);
  }
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  // A leading UTF-8 byte-order mark is dropped so it is not converted as a character.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  return platform::Utf8ToGbk(utf8);
}

std::string GbkToUtf8(std::string_view gbk) { return platform::GbkToUtf8(gbk); }

std::string StreamRecode(std::string_view bytes, std::string_view from_charset,
                         std::string_view to_charset, std::size_t start) {
  // Empty charset names mean reading UTF-8 and writing GBK.
  if (from_charset.empty()) from_charset = "UTF-8";
  if (to_charset.empty()) to_charset = "GBK";
  auto is_utf8 = [](std::string_view name) {
    std::string lower;
    // ASCII-only lowercasing: "UTF-8", "Utf8" and "utf-8" all match, "UTF_8" does not.
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "utf-8" || lower == "utf8";
  };
  // Reading UTF-8 text, the stream object takes a leading byte-order mark as a mark, not text.
  if (is_utf8(from_charset) && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  auto converted = platform::RecodeText(bytes, from_charset, to_charset);
  // A failed conversion gives empty text, the same as a start past the end.
  if (!converted) return {};
  // Like the platform's stream object, a UTF-8 text written out starts with a byte-order mark;
  // callers skip it with `start`.
  if (is_utf8(to_charset)) converted->insert(0, "\xEF\xBB\xBF");
  // start counts bytes of the output with any mark included: with UTF-8 output, start 3 skips
  // exactly the mark.
  if (start >= converted->size()) return {};
  return converted->substr(start);
}

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Each full three-byte group becomes four characters; e.g. "Man" (0x4D 0x61 0x6E) packs to
  // 0x4D616E and yields "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                      static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                      static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two characters and "==", two give three and "=", so 4 input bytes
  // encode to 8 characters.
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace razi::web
