/*
 * Splits stored separator lists into views and cuts comment entries into time, commenter and text.
 * Every result points into the caller's text and is valid only while that text lives.
 */
#include "common/stored_list.h"

#include <algorithm>

namespace razi {

std::vector<std::string_view> ListEntries(std::string_view stored, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = stored.find(separator, start);
    if (end == std::string_view::npos) {
      // A trailing separator adds no empty last part, but empty parts between separators stay, so
      // "a##b#" gives "a", "", "b".
      if (start < stored.size()) parts.push_back(stored.substr(start));
      return parts;
    }
    parts.push_back(stored.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string_view> FirstEntries(std::string_view stored, std::size_t limit) {
  std::vector<std::string_view> entries = ListEntries(stored);
  if (entries.size() > limit) entries.resize(limit);
  return entries;
}

std::optional<CommentParts> BottleCommentParts(std::string_view entry) {
  // Requiring exactly two stars keeps "*" out of the text, and an empty text after them is refused
  // as well.
  if (std::count(entry.begin(), entry.end(), '*') != 2) return std::nullopt;
  std::optional<CommentParts> parts = SuperpowerCommentParts(entry);
  if (parts && parts->text.empty()) return std::nullopt;
  return parts;
}

std::optional<CommentParts> SuperpowerCommentParts(std::string_view entry) {
  const std::size_t first = entry.find('*');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = entry.find('*', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // For example, "t*u*x*y" gives "t", "u" and "x*y".
  return CommentParts{entry.substr(0, first), entry.substr(first + 1, second - first - 1),
                      entry.substr(second + 1)};
}

}  // namespace razi
