// The check-in streak: how a user's run of consecutive check-ins continues or starts again.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/date_time_text.h"

namespace razi {

// Whole days from `from` to `to`, the fraction cut toward zero (negative when `to` is earlier).
std::int64_t WholeDaysBetween(const DateTime& from, const DateTime& to);

// The streak after a check-in at `now`. `last_check_in` is the stored moment of the previous
// check-in (its DateTimeText); `streak` the stored streak. Without a previous moment the streak
// starts at 1; a previous check-in less than two whole days ago continues it (+1); anything longer,
// or a stored moment that is no date-time text, starts it again at 1.
std::int64_t NextStreak(std::optional<std::string_view> last_check_in, std::int64_t streak,
                        const DateTime& now);

}  // namespace razi
