/*
 * Handles the four commands that act on published bottles. Each handler first checks its command
 * word and returns false when the message is not its own, so LikesViewsAndComments can chain them
 * and stop at the first that answers. Numbers come from the message digits or, for likes and
 * comments, from the member's latest pick. The published store's author key decides whether a
 * number exists. Likes and comments are kept as "#"-terminated lists in INI values and changed
 * through IniStore::UpdateValue.
 */
#include "bottles/likes_and_comments.h"

#include <algorithm>
#include <vector>

#include "bottles/bottle_display.h"
#include "bottles/bottle_store.h"
#include "common/stored_list.h"
#include "common/text.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "store/date_time_text.h"
#include "store/ini_store.h"
#include "web/network_clock.h"
#include "store/notices.h"
#include "store/usage_stats.h"

namespace razi {
namespace {

// Digit strings shorter than this count as no number; e.g. "点赞 12" gives "12", and the like falls
// back to the latest pick.
constexpr std::size_t kMinNumberBytes = 4;
// Counted in bytes of the comment after StorableComment has stripped the separators.
constexpr std::size_t kMaxCommentBytes = 40;
constexpr std::size_t kShownComments = 10;

bool StartsWith(std::string_view text, std::string_view word) {
  // substr clamps to the text's length, so a text shorter than the word simply compares unequal.
  return text.substr(0, word.size()) == word;
}

void Reply(const GroupMessage& message, std::string text, std::string_view picture = {}) {
  SendReply(message.context, message.group, text, picture);
}

// The "错误" default is also the "no latest pick" marker that callers compare against.
std::string LatestPick(const std::string& user) {
  return IniStore::ReadValue(kLatestPickFile, kLatestPickSection, user, "错误");
}

std::string PublishedAuthor(std::string_view number) {
  return IniStore::ReadValue(kPublishedFile, number, kBottleAuthorKey, "错误");
}

}  // namespace

bool LikeBottle(const GroupMessage& message) {
  if (!StartsWith(message.text, "点赞")) return false;
  std::string number = DigitsOnly(message.text);
  // Any number shorter than four digits, including none at all, means the member's most recently
  // picked bottle.
  if (number.size() < kMinNumberBytes) {
    number = LatestPick(message.user);
    if (number == "错误") {
      Reply(message, "未找到这个瓶子信息！\r\n例如：点赞 10093");
      return true;
    }
  }
  // The record is read whole: a long record must not lose the entries that show an old like.
  const std::string record =
      IniStore::ReadWholeValue(kLikeRecordFile, kLikeRecordSection, message.user, "");
  // The record is a "#"-separated list of the numbers this member liked; an exact match blocks a
  // second like of the same bottle.
  for (std::string_view liked : ListEntries(record)) {
    if (!liked.empty() && liked == number) {
      Reply(message, "该瓶子你已经点赞过了，请换一个瓶子再来点赞吧！");
      return true;
    }
  }
  const std::string author = PublishedAuthor(number);
  if (author == "错误") {
    Reply(message, "请检查瓶子编号是否正确！\r\n例如：点赞 10093");
    return true;
  }
  // The counter is raised before the record is written, and the count in the reply is read back
  // after the raise.
  AddToCounter(kLikeCountFile, kLikeCountSection, number);
  const std::string likes = CountText(kLikeCountFile, kLikeCountSection, number);
  // Appends the number and "#" to the old list, or starts a new list when the member has never
  // liked anything.
  IniStore::UpdateValue(kLikeRecordFile, kLikeRecordSection, message.user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          return std::string(old.value_or("")) + number + "#";
                        });
  AddNotification(author,
                  "（" + GetNickname(message.user) + "）给你的漂流瓶（" + number + "）点了一个赞！",
                  StampNow());
  Reply(message, "漂流瓶点赞成功！\r\n瓶子编号：[" + number + "]\r\n当前点赞次数：" + likes);
  return true;
}

// Messages containing "评论" or "超能力" anywhere are left to other handlers, so "查看评论" reaches
// ViewComments.
bool ViewBottle(const GroupMessage& message) {
  // "查看回复" shows the member's reply threads (bottle_replies.h).
  if (!StartsWith(message.text, "查看") || Contains(message.text, "评论") ||
      Contains(message.text, "超能力") || StartsWith(message.text, "查看回复")) {
    return false;
  }
  const std::string number = DigitsOnly(message.text);
  if (number.size() < kMinNumberBytes) {
    Reply(message, "未找到这个瓶子信息！\r\n例如：查看 10093");
    return true;
  }
  // The published document is opened once and used for both the author check and the full record.
  const auto published = IniStore::Document(kPublishedFile);
  const std::string author = published->Value(number, kBottleAuthorKey, "错误");
  if (author == "错误") {
    Reply(message, "请检查瓶子编号是否正确！\r\n例如：查看 10093");
    return true;
  }
  const BottleRecord record = ReadBottleRecord(*published, number);
  const std::string picks = CountText(kPickCountFile, kPickCountSection, number);
  const std::string likes = CountText(kLikeCountFile, kLikeCountSection, number);
  // Monthly picks live in their own file but use the same section name as the all-time counter.
  const std::string monthly = CountText(kMonthlyPickCountFile, kPickCountSection, number);
  Reply(message,
        ">>>查看漂流瓶<<<\r\n瓶子编号：" + number + "\r\n被捡/被赞：" + picks + "/" + likes +
            "\r\n本月热度：" + HeatStars(monthly) + "\r\n用户QQ：" + record.author +
            "\r\n用户昵称：" + GetNickname(record.author) + "\r\n瓶子内容：" + record.content +
            "\r\n扔出时间：" + ShownThrowTime(record.thrown_at),
        ExistingBottlePicture(number));
  return true;
}

bool CommentOnBottle(const GroupMessage& message) {
  if (!StartsWith(message.text, "评论")) return false;
  // Text between "评论" and "#" longer than three bytes is taken as the number. E.g. "评论1#好" gives
  // "1", which is too short, so the latest pick is used and the comment "1#好" becomes "1好" after
  // stripping.
  const std::string given = Between(message.text, "评论", "#");
  std::string number;
  std::string comment;
  if (given.size() > 3) {
    number = given;
    comment = ReplaceAll(message.text, "评论" + given + "#", "");
  } else {
    number = LatestPick(message.user);
    // Every "评论" in the text is removed, not only the leading command word.
    comment = ReplaceAll(message.text, "评论", "");
    if (number == "错误") {
      Reply(message, "未找到这个瓶子信息！\r\n例如：评论10093#真不错呀");
      return true;
    }
  }
  // Stripping happens before the length check, so a comment made only of "#" and "*" ends up empty
  // and is refused.
  comment = StorableComment(comment);
  if (comment.empty() || comment.size() > kMaxCommentBytes) {
    Reply(message,
          "评论内容不可过短或过长\r\n指令：评论＋编号＋#＋内容\r\n例如：评论10093#真不错呀\r\n"
          "例如：评论 这个漂流瓶真不错呀");
    return true;
  }
  // The existence check comes after the length check, so an overlong comment on an unknown number
  // gets the length reply.
  if (PublishedAuthor(number) == "错误") {
    Reply(message,
          "请检查瓶子编号是否正确！\r\n指令：评论＋编号＋#＋内容\r\n例如：评论10093#真不错呀");
    return true;
  }
  // The entry layout is time*commenter*text#, the three fields that BottleCommentParts splits
  // apart when listing.
  const std::string entry = ShortTimeText(StampNow()) + "*" + message.user + "*" + comment + "#";
  // New entries are put in front, so the list runs newest first and FirstEntries in
  // CommentListText takes the newest ten.
  IniStore::UpdateValue(kCommentFile, kCommentSection, number,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          // As every stored text is read: at most the read limit of the old list.
                          return entry +
                                 std::string(gbk::CutAt(old.value_or(""), IniStore::kReadLimit));
                        });
  Reply(message, "评论成功！\r\n指令：查看评论 " + number);
  return true;
}

bool ViewComments(const GroupMessage& message) {
  if (!StartsWith(message.text, "查看评论")) return false;
  const std::string number = DigitsOnly(message.text);
  if (number.size() < kMinNumberBytes) {
    Reply(message, "未找到这个瓶子信息！\r\n例如：查看 10093");
    return true;
  }
  Reply(message, ">>>评论内容<<<\r\n" + CommentListText(number));
  return true;
}

void LikesViewsAndComments(const GroupMessage& message) {
  // The || chain stops at the first handler that returns true; the overall result is discarded.
  LikeBottle(message) || ViewBottle(message) || CommentOnBottle(message) || ViewComments(message);
}

std::string CommentListText(std::string_view number) {
  const std::string stored = IniStore::ReadValue(kCommentFile, kCommentSection, number, "无");
  // A bottle without comments and one whose stored value is literally "无" both give "无".
  if (stored == "无") return "无";
  std::string text;
  for (std::string_view entry : FirstEntries(stored, kShownComments)) {
    const std::optional<CommentParts> parts = BottleCommentParts(entry);
    // An entry that does not split into its parts is shown raw on its own line rather than
    // dropped.
    if (!parts) {
      text += "\r\n";
      text += entry;
      continue;
    }
    text += "\r\n" + std::string(parts->time) + "\r\n(" + GetNickname(parts->commenter) + "）" +
            std::string(parts->text);
  }
  return text;
}

std::string StorableComment(std::string_view text) {
  // "#" is removed first and then "*"; neither removal can create the other separator.
  return ReplaceAll(ReplaceAll(text, "#", ""), "*", "");
}

}  // namespace razi
