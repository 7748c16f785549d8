// Lists kept in one stored value and read back for display: a user's notices, the comments on a
// bottle, the day's superpower comments. Entries are separated by "#", the newest first; a
// comment entry is "time*commenter*text". The values come from files an operator may edit by
// hand, so any text is read without fault: a malformed entry is shown as it stands.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace razi {

// The parts of a text between the separators, in order, the empty part after a final separator
// dropped ("" has none; "#a" has "" and "a").
std::vector<std::string_view> ListEntries(std::string_view stored, char separator = '#');

// The first `limit` entries of a list.
std::vector<std::string_view> FirstEntries(std::string_view stored, std::size_t limit);

struct CommentParts {
  std::string_view time, commenter, text;
};
// A bottle comment: exactly two "*" and a text after the second; nullopt for another form.
std::optional<CommentParts> BottleCommentParts(std::string_view entry);
// A superpower comment: at least two "*"; the text is everything after the second (it may hold
// "*" itself, as an entry written before comments lost their "*"). nullopt with fewer.
std::optional<CommentParts> SuperpowerCommentParts(std::string_view entry);

}  // namespace razi
