// The wait between two throws of one user: "附加设置.ini" [漂流瓶] "扔瓶间隔秒数" (default 0,
// no wait). The moment of each throw is kept in "扔瓶时间.ini" [上次扔瓶], key UserQQ, while a
// wait is set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/date_time_text.h"

namespace razi {

inline constexpr std::string_view kLastThrowFile = "扔瓶时间.ini";
inline constexpr std::string_view kLastThrowSection = "上次扔瓶";

// The refusal naming the seconds left when the user threw less than the set wait before `now`;
// nullopt when the throw may go ahead. A last throw that lies after `now` (the clock went back)
// holds nobody up.
std::optional<std::string> ThrowCooldownRefusal(std::string_view user, const DateTime& now);

// Keeps the moment of a throw that went ahead (nothing is written while no wait is set).
void RecordThrowMoment(std::string_view user, const DateTime& now);

}  // namespace razi
