// The game-helper lookups for 光遇 (slot "游戏查询" of the group chain): daily tasks, event
// calendar, returning spirits, candle locations, free magic and the season countdown, each with a
// short form and a form with the game name in front (whole-message matches).
//
// Every request carries the service's access key, the setting "机器设置.ini", section "光遇", key
// "访问密钥" (no built-in value). While it is unset no request is made and each command fails as
// against an unreachable service.
#pragma once

#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi::content {

inline constexpr std::string_view kSkyKeySection = "光遇";
inline constexpr std::string_view kSkyKeyName = "访问密钥";

void GameHelperCommands(const GroupMessage& msg);

}  // namespace razi::content
