/*
 * Converts plugin texts for the console. Readable turns GBK into UTF-8, shows well-formed [uc=...]
 * tags as characters and turns CR LF into LF. Unescape decodes the backslash escapes of typed
 * text.
 */
#include "render.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace razi::sim {
namespace {

// Standard UTF-8 encoding by range: 0x2764 is below 0x10000, so it takes three bytes, E2 9D A4.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// "\ud83d\udcac" -> the character; false when the escape is not well formed.
bool DecodeEscape(std::string_view escape, std::string& out) {
  std::vector<std::uint32_t> units;
  while (!escape.empty()) {
    // Each escape must be exactly a backslash, u or U and four characters that strtoul reads
    // wholly as hex. The input is consumed in 6-character steps, so an empty tag body succeeds and
    // appends nothing.
    if (escape.size() < 6 || escape[0] != '\\' || (escape[1] != 'u' && escape[1] != 'U'))
      return false;
    std::string hex(escape.substr(2, 4));
    char* end = nullptr;
    unsigned long unit = std::strtoul(hex.c_str(), &end, 16);
    if (end != hex.c_str() + 4) return false;
    units.push_back(static_cast<std::uint32_t>(unit));
    escape.remove_prefix(6);
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t u = units[i];
    // A high surrogate followed by a low one joins into one code point: D83D then DCAC gives
    // 0x10000 + (0x3D << 10) + 0xAC = 0x1F4AC.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);
    }
  }
  return true;
}

}  // namespace

std::string Readable(std::string_view gbk) {
  std::string utf8 = platform::GbkToUtf8(gbk);
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t tag = utf8.find("[uc=", pos);
    if (tag == std::string::npos) {
      out.append(utf8, pos, std::string::npos);
      break;
    }
    out.append(utf8, pos, tag - pos);
    std::size_t close = utf8.find(']', tag);
    std::string decoded;
    if (close != std::string::npos &&
        DecodeEscape(std::string_view(utf8).substr(tag + 4, close - tag - 4), decoded)) {
      out += decoded;
      pos = close + 1;
    } else {
      // A tag with no closing bracket or a bad escape stays as literal text, and scanning resumes
      // just after "[uc=", so a later tag is still found.
      out += "[uc=";
      pos = tag + 4;
    }
  }
  std::string lines;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Only a CR directly before LF is dropped; a lone CR is kept.
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    lines += out[i];
  }
  return lines;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      // Other escapes, such as \t, and a trailing backslash are copied unchanged.
      if (next == 'r' || next == 'n' || next == '\\') {
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool ConsoleColour(bool output_is_terminal, const char* no_color) {
  return output_is_terminal && (no_color == nullptr || *no_color == '\0');
}

}  // namespace razi::sim
