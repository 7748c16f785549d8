// The readers of lists kept in one stored value (a user's notices, bottle and superpower
// comments), over any text an operator's hand edit may leave: the entries put back together
// give the stored text, no entry holds a separator, and comment parts are the entry's own bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "require.h"
#include "common/stored_list.h"

namespace {

void CheckComment(std::string_view entry, const std::optional<razi::CommentParts>& parts,
                  bool text_may_hold_star) {
  if (!parts) return;
  Require(parts->time.find('*') == std::string_view::npos);
  Require(parts->commenter.find('*') == std::string_view::npos);
  Require(text_may_hold_star || parts->text.find('*') == std::string_view::npos);
  Require(std::string(parts->time) + "*" + std::string(parts->commenter) + "*" +
              std::string(parts->text) ==
          entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view stored(reinterpret_cast<const char*>(data), size);
  const auto entries = razi::ListEntries(stored);
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Require(entries[i].find('#') == std::string_view::npos);
    if (i > 0) joined += '#';
    joined += entries[i];
  }
  Require(joined == stored || joined + "#" == stored);

  const std::size_t limit = size % 17;
  const auto first = razi::FirstEntries(stored, limit);
  Require(first.size() <= limit && first.size() == std::min(limit, entries.size()));
  for (std::string_view entry : first) {
    const auto bottle = razi::BottleCommentParts(entry);
    CheckComment(entry, bottle, false);
    if (bottle) Require(!bottle->text.empty());
    CheckComment(entry, razi::SuperpowerCommentParts(entry), true);
  }
  return 0;
}
