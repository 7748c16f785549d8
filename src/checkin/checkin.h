// The daily check-in ("打卡" / "签到" anywhere in a message): once a day, it counts the day, keeps
// the streak, pays a random reward between the operator's two bounds and answers in the reply
// mode the operator chose.
#pragma once

#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi {

// Files and sections of the check-in records.
inline constexpr std::string_view kCheckInMarkSection = "签到情况";  // in the day file
inline constexpr std::string_view kCheckInSignedMark = "已签";
inline constexpr std::string_view kTodayCheckInsSection = "签到总人数";  // key of the same name
inline constexpr std::string_view kTodayGroupCheckInsSection = "群签到总人数";  // key: GroupId
inline constexpr std::string_view kCheckInDaysFile = "签到总天数.ini";
inline constexpr std::string_view kCheckInDaysSection = "签到总天数";
inline constexpr std::string_view kStreakFile = "连续签到.ini";
inline constexpr std::string_view kStreakCountSection = "连续签到次数";
inline constexpr std::string_view kStreakTimeSection = "连续签到时间";
inline constexpr std::string_view kLastCheckInFile = "上次签到时间.ini";
inline constexpr std::string_view kLastCheckInSection = "上次签到时间";

// The handler of the chain.
void DailyCheckIn(const GroupMessage& message);

}  // namespace razi
