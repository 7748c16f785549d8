// The drift-bottle stores and the keys of a bottle record.
//
// A bottle is an INI section named after its bottle number in one of three files: the review
// queue (thrown, waiting for the owner), the published store (the sea; its first section is the
// throw counter) and the recommended store (copies of recommended bottles). A published bottle
// has a picture exactly when its picture file exists.
#pragma once

#include <string>
#include <string_view>

namespace razi {

inline constexpr std::string_view kReviewQueueFile = "漂流瓶审核数据.ini";
inline constexpr std::string_view kPublishedFile = "漂流瓶数据.ini";
inline constexpr std::string_view kRecommendedFile = "推荐漂流瓶数据.ini";

// The first section of the published store: every throw that passed its checks.
inline constexpr std::string_view kBottleCountSection = "漂流瓶数量";
inline constexpr std::string_view kBottleCountKey = "数量";

// Keys of a record.
inline constexpr std::string_view kBottleAuthorKey = "用户QQ";
inline constexpr std::string_view kBottleContentKey = "瓶子内容";
inline constexpr std::string_view kBottleThrownAtKey = "扔出时间";
inline constexpr std::string_view kBottlePictureUrlKey = "图片地址";  // review queue only

// Line breaks inside a stored bottle text.
inline constexpr std::string_view kBottleLineBreak = "【换行】";

// Folder of published bottles' pictures, relative to the data folder.
inline constexpr std::string_view kBottlePictureFolder = "漂流瓶内容图片";

// Pick counters and the like count of every bottle (key: the bottle number).
inline constexpr std::string_view kPickCountFile = "漂流瓶被捡次数.ini";
inline constexpr std::string_view kMonthlyPickCountFile = "本月漂流瓶被捡次数.ini";
inline constexpr std::string_view kPickCountSection = "被捡次数";
inline constexpr std::string_view kLikeCountFile = "漂流瓶点赞数量.ini";
inline constexpr std::string_view kLikeCountSection = "点赞数量";

// The bottle each user picked last in a group.
inline constexpr std::string_view kLatestPickFile = "用户最新捡到.ini";
inline constexpr std::string_view kLatestPickSection = "瓶子编号";

}  // namespace razi

namespace razi {

// The full path of a bottle's picture file (data folder, picture folder, "编号<number>.jpg"),
// with the platform's separator. Empty when the number cannot name a file in that folder (a
// folder separator, a drive colon, a wildcard or a control character, or a "." or ".." name).
std::string BottlePicturePath(std::string_view number);

// Per-user bottle counters: one section per counter, key = UserQQ.
inline constexpr std::string_view kUserBottleCountsFile = "用户使用次数.ini";
inline constexpr std::string_view kThrowsCountSection = "扔瓶子";
inline constexpr std::string_view kApprovedCountSection = "通过审核";
inline constexpr std::string_view kRecommendedCountSection = "推荐次数";

// Throws today, key = UserQQ (the file goes at the day change).
inline constexpr std::string_view kDailyGameLimitFile = "游戏限制次数.ini";
inline constexpr std::string_view kDailyThrowsSection = "扔瓶子";

// The author's latest approved bottle, key = UserQQ.
inline constexpr std::string_view kLatestPublishedFile = "最新发布.ini";
inline constexpr std::string_view kLatestPublishedSection = "最新发布编号";

}  // namespace razi
