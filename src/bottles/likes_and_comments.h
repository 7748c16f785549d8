// Likes, viewing and comments on published bottles: "点赞", "查看", "评论", "查看评论".
#pragma once

#include <string>
#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi {

inline constexpr std::string_view kLikeRecordFile = "用户点赞记录.ini";
inline constexpr std::string_view kLikeRecordSection = "点赞记录";
inline constexpr std::string_view kCommentFile = "漂流瓶评论.ini";
inline constexpr std::string_view kCommentSection = "评论内容";

// Tries like, view, comment and view comments in this order; at most one of them answers.
void LikesViewsAndComments(const GroupMessage& message);

// Each command alone; true when the message was its own.
bool LikeBottle(const GroupMessage& message);       // "点赞" [number]
bool ViewBottle(const GroupMessage& message);       // "查看" number
bool CommentOnBottle(const GroupMessage& message);  // "评论" [number "#"] text
bool ViewComments(const GroupMessage& message);     // "查看评论" number

// The ten newest comments of a bottle, one per two lines; "无" when it has none. A stored entry
// that is not time, commenter and text is shown as it stands.
std::string CommentListText(std::string_view number);

// A comment text as it is stored: without "#" and "*", which separate the stored entries and
// their fields.
std::string StorableComment(std::string_view text);

}  // namespace razi
