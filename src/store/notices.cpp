/*
 * Keeps each user's notice list as one stored value; adding a notice builds a stamped entry and
 * prepends it inside UpdateValue, so two threads adding at once cannot drop each other's entries.
 */
#include "store/notices.h"

#include "store/ini_store.h"

namespace razi {

void AddNotification(std::string_view user, std::string_view text, const DateTime& now) {
  std::string entry = "#";
  entry.append(ShortTimeText(now)).append("->").append(text);
  IniStore::UpdateValue(kNoticeFile, kNoticeSection, user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          // A missing list reads as empty, so the first notice is stored alone.
                          std::string_view kept =
                              gbk::CutAt(old.value_or(""), IniStore::kReadLimit);
                          return entry + std::string(kept);
                        });
}

std::string ReadNotifications(std::string_view user) {
  return IniStore::ReadValue(kNoticeFile, kNoticeSection, user, "");
}

}  // namespace razi
