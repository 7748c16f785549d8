/*
 * Handles the private-chat picks. PrivatePick and each repetition of BottleLoopTask draw through
 * DrawPrivately. DrawPrivately maps the sender to their bound QQ and that member's last group, so
 * the sea's settings apply as in a group. PrivatePickSteps raises the pick and monthly counts by a
 * given amount, which is a random 1 to 20 for a single pick and 2 for each loop repetition. It
 * then sends the bottle privately. Unlike the group pick, it raises no usage count for the picker,
 * records no latest pick and sends no comment list.
 */
#include "bottles/private_pick.h"

#include "bottles/bottle_display.h"
#include "bottles/bottle_store.h"
#include "bottles/pick_bottle.h"
#include "bottles/sea_settings.h"
#include "checkin/profile.h"
#include "common/number.h"
#include "common/random.h"
#include "common/text.h"
#include "host/host_api.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "pipeline/stopwatch.h"
#include "store/ini_store.h"
#include "store/usage_stats.h"

namespace razi {
namespace {

void SendPrivate(const std::string& context, const std::string& sender, std::string_view text,
                 std::string_view picture = {}) {
  Host().SendPrivateMessage(context, sender, text, picture);
}

// Raises the bottle's counts by `amount` (and its author's by 1) and sends the private reply.
void PrivatePickSteps(const std::string& context, const std::string& sender,
                      const IniDocument& store, const std::string& number, std::int64_t amount) {
  // The total and monthly pick counts go up by amount, but the author's "瓶子被捡" usage count goes up
  // by one only.
  AddToCounter(kPickCountFile, kPickCountSection, number, amount);
  const BottleRecord record = ReadBottleRecord(store, number);
  const std::string time = ShownThrowTime(record.thrown_at);
  const std::string picture = ExistingBottlePicture(number);
  // The counts are read after their increments, so the reply shows them including this pick.
  const std::string likes = CountText(kLikeCountFile, kLikeCountSection, number);
  AddToCounter(kUsageCountFile, "瓶子被捡", record.author);
  const std::string picks = CountText(kPickCountFile, kPickCountSection, number);
  AddToCounter(kMonthlyPickCountFile, kPickCountSection, number, amount);
  const std::string monthly = CountText(kMonthlyPickCountFile, kPickCountSection, number);
  SendPrivate(context, sender,
              "瓶子编号：" + number + "\r\n被捡次数：" + picks + "\r\n被赞次数：" + likes +
                  "\r\n本月热度：" + HeatStars(monthly) + "\r\n用户QQ：" + record.author +
                  "\r\n用户昵称：" + GetNickname(record.author) + "\r\n瓶子内容：" +
                  record.content + "\r\n扔出时间：" + time,
              picture);
}

// The member a private sender is for the sea's settings: the bound UserQQ, else the sender.
std::string PrivateMember(const std::string& sender) {
  // "无" is the value compared here for a sender with no bound QQ; that sender is then their own
  // member.
  std::string user = GetBoundQQ(sender);
  return user == "无" ? sender : user;
}

// A bottle for a private pick: the sea's settings apply, "本群" being the member's last group.
std::optional<std::string> DrawPrivately(const IniDocument& published, const std::string& sender) {
  const std::string user = PrivateMember(sender);
  // LastGroup may give an empty group; DrawSeaBottle then treats the member as being in no known
  // group.
  return DrawSeaBottle(published, user, LastGroup(user));
}

}  // namespace

bool PrivatePick(const std::string& context, const std::string& sender, const std::string& text) {
  if (text != "捡漂流瓶") return false;
  // The boost is rolled even when no bottle turns out to be available.
  const std::int64_t boost = RandomInt(1, 20);
  const auto published = IniStore::Document(kPublishedFile);
  // The section-count check keeps the sea draw from running when only the counter section exists.
  const std::optional<std::string> number = published->SectionCount() < kFirstPublishedBottle
                                                ? std::nullopt
                                                : DrawPrivately(*published, sender);
  if (!number) {
    SendPrivate(context, sender, kNoBottlesReply);
    return true;
  }
  PrivatePickSteps(context, sender, *published, *number, boost);
  return true;
}

bool BottleLoopTask(const std::string& context, const std::string& sender,
                    const std::string& text) {
  // Only the first ten bytes are compared, so a count may follow the command word.
  if (text.compare(0, 10, "循环漂流瓶") != 0) return false;
  // Each repetition sends a message and changes counters: the owner's tool only.
  if (!IsOwner(GetBoundQQ(sender))) {
    SendPrivate(context, sender, "循环漂流瓶是主人专用的任务，你没有使用权限！");
    return true;
  }
  const std::string digits = DigitsOnly(text);
  // Too many digits for a number counts as more than the cap.
  std::int64_t count =
      digits.empty() ? 1 : ParseLeadingInteger(digits).value_or(kMaxLoopRepetitions);
  // Examples: "循环漂流瓶" alone gives 1, "循环漂流瓶0" is raised to 1, and "循环漂流瓶500" is cut to 100.
  if (count < 1) count = 1;
  if (count > kMaxLoopRepetitions) count = kMaxLoopRepetitions;

  StopwatchStart("漂流瓶任务");
  for (std::int64_t i = 1; i <= count; ++i) {
    // The store is fetched again for every repetition rather than once before the loop.
    const auto published = IniStore::Document(kPublishedFile);
    const std::optional<std::string> number = published->SectionCount() < kFirstPublishedBottle
                                                  ? std::nullopt
                                                  : DrawPrivately(*published, sender);
    // A sea that has no bottle ends the task at once: the completion message and elapsed time are
    // not sent.
    if (!number) {
      SendPrivate(context, sender, kNoBottlesReply);
      return true;
    }
    PrivatePickSteps(context, sender, *published, *number, 2);
    // The logged number is i - 1, so the first repetition logs 0.
    WriteLog("漂流瓶任务循环次数：" + DecimalText(i - 1));
  }
  // The count reported is the clamped count, which equals the number of repetitions run when the
  // loop was not cut short.
  SendPrivate(context, sender,
              "漂流瓶任务已完成！耗时：" + StopwatchElapsed("漂流瓶任务") + " 漂流瓶循环次数：" +
                  DecimalText(count));
  return true;
}

}  // namespace razi
