// razi's own bottle settings, in "附加设置.ini" [漂流瓶] (store/extra_settings.h reads them).
#pragma once

#include <cstdint>
#include <string_view>

#include "store/extra_settings.h"

namespace razi {

// Reports that move a bottle out of the sea into the review queue (default 3; 0 counts as 1).
inline constexpr std::string_view kReportThresholdKey = "举报移出次数";
// Seconds a user waits between two throws (default 0: no wait; at most ten years).
inline constexpr std::string_view kThrowCooldownKey = "扔瓶间隔秒数";

inline constexpr std::int64_t kDefaultReportThreshold = 3;
inline constexpr std::int64_t kMostReportThreshold = 1'000'000'000;
inline constexpr std::int64_t kMostThrowCooldown = 10 * 366 * 86400;

inline std::int64_t ReportThreshold() {
  const std::int64_t threshold =
      ExtraSettingNumber(kReportThresholdKey, kDefaultReportThreshold, 0, kMostReportThreshold);
  return threshold < 1 ? 1 : threshold;
}

inline std::int64_t ThrowCooldownSeconds() {
  return ExtraSettingNumber(kThrowCooldownKey, 0, 0, kMostThrowCooldown);
}

}  // namespace razi
