/*
 * Answers the group "捡漂流瓶" command. PickBottle rolls two random numbers: a 1-in-50 storm reply,
 * then a 2-in-10 branch that draws from the recommended store when it has any section. Otherwise
 * it draws from the published sea through DrawSeaBottle. Either way PickSteps raises the counters,
 * records the member's latest pick and sends one reply built from the bottle's record, its counts,
 * its heat and its comments. WishBottles only answers that the wish-bottle commands are withdrawn.
 */
#include "bottles/pick_bottle.h"

#include "bottles/bottle_display.h"
#include "bottles/bottle_store.h"
#include "bottles/likes_and_comments.h"
#include "bottles/sea_index.h"
#include "checkin/profile.h"
#include "common/random.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "store/usage_stats.h"
#include "web/network_clock.h"

namespace razi {
namespace {

// Counts the pick, reads the bottle and replies with it and its newest comments.
void PickSteps(const GroupMessage& message, const IniDocument& store, const std::string& number) {
  // The pick counter is raised before it is read back further down, so the count shown includes
  // this pick.
  AddToCounter(kPickCountFile, kPickCountSection, number);
  const BottleRecord record = ReadBottleRecord(store, number);
  const std::string time = ShownThrowTime(record.thrown_at);
  const std::string picture = ExistingBottlePicture(number);
  const std::string likes = CountText(kLikeCountFile, kLikeCountSection, number);
  // The picker's usage count and the author's picked count are both raised by one for each pick.
  AddToCounter(kUsageCountFile, "捡瓶子", message.user);
  AddToCounter(kUsageCountFile, "瓶子被捡", record.author);
  const std::string picks = CountText(kPickCountFile, kPickCountSection, number);
  AddToCounter(kMonthlyPickCountFile, kPickCountSection, number);
  const std::string monthly = CountText(kMonthlyPickCountFile, kPickCountSection, number);
  // ReportBottle reads this entry when "举报漂流瓶" comes without a number, so the last bottle shown to
  // this member is the one reported.
  IniStore::WriteValue(kLatestPickFile, kLatestPickSection, message.user, number);

  std::string nickname = GetNickname(record.author);
  const std::string gender = IniStore::ReadValue(kUserSettingsFile, record.author, "性别", "无");
  // "无" is the default when no gender is set; only a set value is appended, e.g. "name-女".
  if (gender != "无") nickname += "-" + gender;

  std::string reply = EmojiText("\\ud83c\\udf0f") + "瓶子编号：" + number + "\r\n" +
                      EmojiText("\\ud83c\\udf38") + "被捡/被赞：" + picks + "/" + likes + "\r\n" +
                      EmojiText("\\ud83d\\udd25") + "本月热度：" + HeatStars(monthly) + "\r\n" +
                      EmojiText("\\ud83d\\udc99") + "用户QQ：" + record.author + "\r\n" +
                      EmojiText("\\u2764") + "用户昵称：" + nickname + "\r\n" +
                      EmojiText("\\ud83d\\udc9f") + "瓶子内容：" + record.content + "\r\n" +
                      EmojiText("\\ud83d\\udd52") + "扔出时间：" + time;
  // The comment section is added only when CommentListText gives something other than "无".
  if (std::string comments = CommentListText(number); comments != "无") {
    reply += "\r\n>>>评论区域<<<\r\n" + comments;
  }
  // The picture from ExistingBottlePicture goes with the text in the same reply.
  SendReply(message.context, message.group, reply, picture);
}

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

}  // namespace

// Per the header, both ends of RandomInt are included. For example, 5 sections and first 2 give
// RandomInt(2, 5); a draw of 3 returns the name of SectionAt(2), the third section.
std::optional<std::string> DrawBottleNumber(const IniDocument& store, std::size_t first) {
  const std::size_t count = store.SectionCount();
  // A first of 0 would make position - 1 wrap below zero, so it is refused. Fewer sections than
  // first leaves nothing to draw.
  if (first == 0 || count < first) return std::nullopt;
  const auto position = static_cast<std::size_t>(
      RandomInt(static_cast<std::int64_t>(first), static_cast<std::int64_t>(count)));
  return std::string(store.SectionAt(position - 1)->Name());
}

std::optional<std::string> DrawSeaBottle(const IniDocument& published, const std::string& user,
                                         const std::string& group) {
  SeaPick pick{user, group, ReadSeaSettings(), 0};
  if (pick.settings.Plain()) return DrawBottleNumber(published, kFirstPublishedBottle);
  // pick.now stays 0 unless keep_days is positive; DrawFromSea reads it only in that case, to find
  // the oldest throw time allowed.
  if (pick.settings.keep_days > 0) {
    const DateTime now = StampNow();
    pick.now = SecondsOf(now.year, now.month, now.day, now.hour, now.minute, now.second);
  }
  return DrawFromSea(pick);
}

void PickBottle(const GroupMessage& message) {
  if (message.text != "捡漂流瓶") return;
  // Both rolls are taken before either is used, so branch is drawn even when the storm reply ends
  // the pick.
  const std::int64_t storm = RandomInt(1, 50);
  const std::int64_t branch = RandomInt(1, 10);
  if (storm == 50) {
    Reply(message, EmojiText("\\ud83d\\udca6") +
                       "当前大海上风浪太大了，漂流瓶差一点就捡到了。请在试试！\r\n" +
                       EmojiText("\\ud83d\\udc8e") + "指令：捡漂流瓶");
    return;
  }
  const auto published = IniStore::Document(kPublishedFile);
  // Fewer than two sections means only the counter section exists and no bottle.
  if (published->SectionCount() < kFirstPublishedBottle) {
    Reply(message, kNoBottlesReply);
    return;
  }
  const auto recommended = IniStore::Document(kRecommendedFile);
  // Branch 9 or 10, which is 20% of the picks that pass the storm, when at least one recommended
  // copy exists.
  if (recommended->SectionCount() >= 1 && branch >= 9) {
    // A recommended copy; the bottle need not still be published.
    if (std::optional<std::string> number = DrawBottleNumber(*recommended, 1)) {
      // The record, and so the author and content, is read from the recommended store, not from
      // the sea.
      PickSteps(message, *recommended, *number);
    } else {
      Reply(message, "当前大海上还没有推荐漂流瓶哦！");
    }
    return;
  }
  const std::optional<std::string> number = DrawSeaBottle(*published, message.user, message.group);
  if (!number) {
    Reply(message, kNoBottlesReply);
    return;
  }
  PickSteps(message, *published, *number);
}

void WishBottles(const GroupMessage& message) {
  // compare looks only at the first eight bytes of the text, so each command word is matched as a
  // leading word.
  if (message.text.compare(0, 8, "扔许愿瓶") == 0 || message.text.compare(0, 8, "捡许愿瓶") == 0) {
    Reply(message, "由于功能资源调整，许愿瓶功能已下架！谢谢你的支持。");
  }
}

}  // namespace razi
