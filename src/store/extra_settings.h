// razi's own settings: the file "附加设置.ini", section "漂流瓶" (bottles) and "签到" (check-in),
// so that no standard settings file gains keys (docs/additions.md lists every key).
#pragma once

#include <cstdint>
#include <string_view>

namespace razi {

inline constexpr std::string_view kExtraSettingsFile = "附加设置.ini";
inline constexpr std::string_view kExtraSettingsSection = "漂流瓶";

// A whole-number setting of that section. A missing key, a text that is not a plain whole
// number, or a number outside [lowest, highest] reads as the default.
std::int64_t ExtraSettingNumber(std::string_view key, std::int64_t default_value,
                                std::int64_t lowest, std::int64_t highest);
// The same for a key of another section of "附加设置.ini".
std::int64_t ExtraSettingNumber(std::string_view section, std::string_view key,
                                std::int64_t default_value, std::int64_t lowest,
                                std::int64_t highest);
// Writes a key of that section (the settings page saves through it).
bool WriteExtraSetting(std::string_view key, std::string_view value);
// The same reading of a value already read.
std::int64_t ExtraSettingNumberOf(std::string_view text, std::int64_t default_value,
                                  std::int64_t lowest, std::int64_t highest);

}  // namespace razi
