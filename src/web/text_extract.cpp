/*
 * Finds markers in GBK text and filters its characters without cutting a two-byte character in
 * half. GbkCharLength says where each character starts; GbkFind walks those starts from offset 0
 * and accepts a byte match only on one of them, and TextBetween builds on it.
 */
#include "web/text_extract.h"

#include "common/text.h"

namespace razi::web {

std::size_t GbkCharLength(std::string_view text, std::size_t pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  // A lead byte 0x81..0xFE followed by a trail byte in range makes two bytes; a lead byte that
  // ends the text counts as one.
  if (lead < 0x81 || lead > 0xFE || pos + 1 >= text.size()) return 1;
  auto trail = static_cast<unsigned char>(text[pos + 1]);
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

std::size_t GbkFind(std::string_view text, std::string_view what, std::size_t from) {
  if (what.empty()) {
    // The empty text is found at the first character boundary at or after `from`.
    if (from > text.size()) return std::string_view::npos;
    std::size_t pos = 0;
    while (pos < from) pos += GbkCharLength(text, pos);
    return pos;
  }
  // Walk character boundaries from the start so that `from` itself is checked for alignment.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t hit = text.find(what, std::max(pos, from));
    if (hit == std::string_view::npos) return hit;
    while (pos < hit) pos += GbkCharLength(text, pos);
    // For bytes B0 41 and `what` "A" (0x41), the hit at 1 lies inside the character at 0; the walk
    // reaches 2, so the search goes on from 2.
    if (pos == hit) return hit;
  }
  return std::string_view::npos;
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right) {
  std::string open = ReplaceAll(left, kQuoteMarker, "\"");
  std::string close = ReplaceAll(right, kQuoteMarker, "\"");
  std::size_t start = GbkFind(text, open);
  if (start == std::string_view::npos) return {};
  // The right marker is searched only after the left one: "a[x]b" with "[" and "]" gives "x".
  start += open.size();
  std::size_t end = GbkFind(text, close, start);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(start, end - start));
}

std::string ChineseOnly(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  // Bytes are taken as pairs; a lone final byte is never kept.
  while (i + 1 < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    auto trail = static_cast<unsigned char>(text[i + 1]);
    bool chinese =
        (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE) ||
        (lead >= 0x81 && lead <= 0xA0 && trail >= 0x40 && trail <= 0xFE && trail != 0x7F) ||
        (lead >= 0xAA && lead <= 0xFE && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F);
    if (chinese) {
      out.append(text.substr(i, 2));
      i += 2;
    } else if (lead >= 0x80 && trail >= 0x80) {
      i += 2;
    } else {
      i += 1;
    }
  }
  return out;
}

}  // namespace razi::web
