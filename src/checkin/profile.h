// The profile commands: "我的信息", "查询" + number or nickname, "我的通知" (profile.cpp) and
// "设置性别", "设置介绍", "设置昵称" (profile_settings.cpp). One handler of the chain serves them
// all; each reply is text only.
#pragma once

#include <string>
#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi {

// The per-user bottle counters shown in a profile.
inline constexpr std::string_view kUsageCountFile = "用户使用次数.ini";
// The number of a user's latest approved bottle.
inline constexpr std::string_view kLatestBottleFile = "最新发布.ini";
inline constexpr std::string_view kLatestBottleSection = "最新发布编号";
// Wish bottles of earlier versions, still shown when a latest bottle number names one.
inline constexpr std::string_view kWishBottleFile = "许愿瓶数据.ini";
// Per-user settings: section = UserQQ.
inline constexpr std::string_view kUserSettingsFile = "用户设置信息.ini";

// The handler of the chain.
void ProfileCommands(const GroupMessage& message);

// The text of a user's latest approved bottle from its number in kLatestBottleFile ("暂无！" for
// none), line breaks restored; looked for in the published store, then among the wish bottles.
std::string LatestBottleText(const std::string& number);

// The replies of the reading commands, for the user (or the looked-up name) given.
std::string MyProfileText(const std::string& user);
std::string LookUpUserText(const std::string& name_or_number);
std::string MyNoticesText(const std::string& user);

// The setting commands (profile_settings.cpp); `argument` is the message without the command.
void SetGender(const GroupMessage& message, const std::string& argument);
void SetIntroduction(const GroupMessage& message, const std::string& argument);
void SetNickname(const GroupMessage& message, const std::string& argument);

}  // namespace razi
