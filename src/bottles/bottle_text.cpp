/*
 * Finds and replaces text only at character starts, stepping by gbk::CharLength, so a match never
 * begins inside a multibyte character.
 */
#include "bottles/bottle_text.h"

#include "store/ini_document.h"

namespace razi {

std::size_t FindOnBoundary(std::string_view text, std::string_view what, std::size_t from) {
  // An empty pattern never matches.
  if (what.empty()) return std::string_view::npos;
  for (std::size_t i = from; i + what.size() <= text.size(); i += gbk::CharLength(text, i)) {
    if (text.compare(i, what.size(), what) == 0) return i;
  }
  return std::string_view::npos;
}

bool ContainsOnBoundary(std::string_view text, std::string_view what) {
  return FindOnBoundary(text, what) != std::string_view::npos;
}

std::string ReplaceOnBoundary(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern leaves the text unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = FindOnBoundary(text, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // Scanning resumes after the match, so inserted text is never rescanned: replacing "a" with
    // "aa" in "a" yields "aa".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace razi
