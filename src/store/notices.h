// User notices: one list per user in "用户通知.ini" ["通知内容"], the newest entry first. An
// entry is "#" + ShortTimeText of the moment it was added + "->" + the notice text.
#pragma once

#include <string>
#include <string_view>

#include "store/date_time_text.h"

namespace razi {

inline constexpr std::string_view kNoticeFile = "用户通知.ini";
inline constexpr std::string_view kNoticeSection = "通知内容";

// Puts the notice in front of the user's list. `now` is the moment to stamp (NetworkNow). The old
// list is read as every stored text is, cut to IniStore::kReadLimit bytes, so the oldest entries
// of a very long list fall off while the newest are kept.
void AddNotification(std::string_view user, std::string_view text, const DateTime& now);

// The user's list as stored (empty when there is none).
std::string ReadNotifications(std::string_view user);

}  // namespace razi
