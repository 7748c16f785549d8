// razi's own bottle settings: "附加设置.ini", section "漂流瓶". They are kept apart from
// "机器设置.ini" so that no standard file gains keys.
#pragma once

#include <cstdint>
#include <string_view>

namespace razi {

inline constexpr std::string_view kExtraSettingsFile = "附加设置.ini";
inline constexpr std::string_view kExtraBottleSection = "漂流瓶";

// Reports that move a bottle out of the sea into the review queue (default 3).
inline constexpr std::string_view kReportThresholdKey = "举报移出次数";
// Seconds a user waits between two throws (default 0: no wait).
inline constexpr std::string_view kThrowCooldownKey = "扔瓶间隔秒数";

// The setting as a whole number: the number its text starts with, the default when the key is
// missing, 0 when the text is no number.
std::int64_t ExtraBottleSetting(std::string_view key, std::int64_t default_value);

}  // namespace razi
