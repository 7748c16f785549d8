// Anonymous replies to a bottle's author: "回复漂流瓶" starts (or continues) a thread between the
// author and one replier, "回复" + reply number answers in it, "查看回复" shows a member the
// threads they take part in, "屏蔽回复" / "解除屏蔽" stop and allow the other side, "举报回复"
// tells the owner. Neither side is ever shown the other's number or nickname: notices name the
// bottle and the reply number only.
//
// Everything lives in "漂流瓶回复.ini":
//   [回复数量] 数量        the reply numbers given out so far
//   [回复内容] bottle      the bottle's messages, oldest first, each
//                          "number*replier*writer*time*text#" (writer "作者" or "回复者"); at most
//                          kRepliesPerBottle, the oldest going first
//   [回复编号] number      the bottle the reply belongs to
//   [回复举报] number      the member who reported the reply
//   [屏蔽] UserQQ          the members this one blocked, each "UserQQ*reply number#"
//   [今日回复] UserQQ      "date*count": the replies the member sent that day
//   [私聊对象] UserQQ      the member's SenderId, for private notices
// Lists are read whole and changed under the store's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/group_pipeline.h"

namespace razi {

inline constexpr std::string_view kRepliesFile = "漂流瓶回复.ini";
inline constexpr std::size_t kRepliesPerBottle = 100;

// The settings of "附加设置.ini" [漂流瓶].
inline constexpr std::string_view kRepliesEnabledKey = "允许回复";    // "假" turns replies off
inline constexpr std::string_view kDailyRepliesKey = "每日回复上限";  // default 20
inline constexpr std::string_view kPrivateReplyNoticeKey = "回复私聊通知";  // "真": also privately
inline constexpr std::int64_t kDefaultDailyReplies = 20;
inline constexpr std::int64_t kMostDailyReplies = 1'000'000'000;

// Two of the settings as the commands read them: replies on unless "假" or "0"; private notices
// only for "真" or "1". (The daily limit is a whole number from 0 to kMostDailyReplies; any other
// text reads as the default.)
bool RepliesEnabled();
bool PrivateNotices();

// The reply commands; does nothing for other messages.
void BottleReplies(const GroupMessage& message);

// Removes every thread of the bottle (withdrawn, rejected or deleted).
void RemoveBottleReplies(std::string_view bottle);

// One stored message, for the owner's review area.
struct StoredReply {
  std::string number;
  std::string bottle;
  std::string author;   // the bottle's author, when the bottle is still in a store
  std::string replier;  // the other side of the thread
  bool by_author = false;
  std::string time;
  std::string text;
  std::string reported_by;  // empty when not reported
};
// The messages of every bottle, newest first: at most `limit` of them after the newest `skip`;
// `total` is the count of the reply numbers that still name a message.
std::vector<StoredReply> NewestReplies(std::size_t skip, std::size_t limit, std::size_t& total);
// One message by its reply number; nullopt when it is not stored.
std::optional<StoredReply> FindStoredReply(std::string_view number);

}  // namespace razi
