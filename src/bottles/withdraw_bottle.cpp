/*
 * Withdraws a bottle by number after checking two things: that the number is found somewhere, and
 * that every place holding it holds the member's own bottle. It then clears the bottle from the
 * review queue, its waiting picture, the sea, both report files, its replies, its group record and
 * its picture file, and replies.
 */
#include "bottles/withdraw_bottle.h"

#include <string>

#include "bottles/bottle_pictures.h"
#include "bottles/bottle_places.h"
#include "bottles/bottle_replies.h"
#include "bottles/bottle_store.h"
#include "bottles/command_argument.h"
#include "bottles/sea_index.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "store/ini_store.h"

namespace razi {
namespace {

constexpr std::string_view kWithdrawCommand = "撤回漂流瓶";

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

// A place that does not hold the number (nullopt) does not stand in the way; only a place holding
// another author's bottle refuses.
bool IsAuthor(const std::optional<std::string>& author, const std::string& user) {
  return !author || *author == user;
}

}  // namespace

void WithdrawBottle(const GroupMessage& message) {
  std::string number;
  if (!BottleCommandArgument(message.text, kWithdrawCommand, number)) return;
  if (number.empty()) {
    return Reply(message, "请发送要撤回的瓶子编号！\r\n例如：撤回漂流瓶 10093");
  }
  const BottlePlaces places = FindBottle(number);
  if (!places.Anywhere()) {
    return Reply(message, "请检查瓶子编号是否正确！\r\n例如：撤回漂流瓶 10093");
  }
  // Every place that holds the number must hold the member's own bottle.
  if (!IsAuthor(places.queued, message.user) || !IsAuthor(places.published, message.user) ||
      !IsAuthor(places.recommended, message.user)) {
    return Reply(message, "只能撤回自己的漂流瓶哦！");
  }
  IniStore::DeleteSection(kReviewQueueFile, number);
  DiscardWaitingPicture(number);
  TakeOutOfSea(number, message.user);
  IniStore::DeleteSection(kReportFile, number);
  IniStore::DeleteSection(kReportReturnFile, number);
  // Replies are removed under the name the places lookup found, not under the number as typed.
  RemoveBottleReplies(places.name);
  DropBottleGroup(number);
  const std::string picture = BottlePicturePath(number);
  if (!picture.empty()) platform::RemoveFile(picture);
  Reply(message, "编号：【" + number + "】\r\n漂流瓶已撤回！");
}

}  // namespace razi
