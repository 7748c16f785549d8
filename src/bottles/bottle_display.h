// What the pick and view replies show of a bottle: its record read from a store, its throw time
// in the short form, its heat stars and its picture file.
#pragma once

#include <string>
#include <string_view>

#include "store/ini_document.h"

namespace razi {

// Pick counters and the like count of every bottle (key: the bottle number).
inline constexpr std::string_view kPickCountFile = "漂流瓶被捡次数.ini";
inline constexpr std::string_view kMonthlyPickCountFile = "本月漂流瓶被捡次数.ini";
inline constexpr std::string_view kPickCountSection = "被捡次数";
inline constexpr std::string_view kLikeCountFile = "漂流瓶点赞数量.ini";
inline constexpr std::string_view kLikeCountSection = "点赞数量";

// Per-user bottle counters ("扔瓶子", "捡瓶子", "瓶子被捡", ...; key: the UserQQ).
inline constexpr std::string_view kUserUsageFile = "用户使用次数.ini";
// The bottle each user picked last in a group.
inline constexpr std::string_view kLatestPickFile = "用户最新捡到.ini";
inline constexpr std::string_view kLatestPickSection = "瓶子编号";

// A record's values as read, each "错误1002" when missing; the content with its line breaks.
struct BottleRecord {
  std::string author;
  std::string content;
  std::string thrown_at;  // the stored time text
};
BottleRecord ReadBottleRecord(const IniDocument& store, std::string_view number);

// The stored throw time in the short form (2024/9/21 14:05); a text that is no date-time (a
// missing value reads "错误1002") is shown as it stands.
std::string ShownThrowTime(std::string_view stored);

// The monthly pick count as a rating of five stars; empty below 0.
std::string HeatStars(std::string_view monthly_picks);

// The full path of the bottle's picture file when it exists, else empty.
std::string BottlePicturePath(std::string_view number);

// A stored number text as shown: the value as stored, "0" when missing.
std::string CountText(std::string_view file, std::string_view section, std::string_view key);

}  // namespace razi
