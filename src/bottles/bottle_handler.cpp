/*
 * Records the member's last group for every group message, then offers the message to each bottle
 * command in a fixed order.
 */
#include "bottles/bottle_handler.h"

#include "bottles/bottle_replies.h"
#include "bottles/likes_and_comments.h"
#include "bottles/moderation.h"
#include "bottles/my_bottles.h"
#include "bottles/pick_bottle.h"
#include "bottles/report_bottle.h"
#include "bottles/sea_settings.h"
#include "bottles/throw_bottle.h"
#include "bottles/withdraw_bottle.h"

namespace razi {

void DriftBottles(const GroupMessage& message) {
  // This runs before any command is matched, so it also happens for messages that no command
  // takes.
  NoteLastGroup(message.user, message.group);
  ThrowBottle(message);
  PickBottle(message);
  ModerationCommands(message);
  LikesViewsAndComments(message);
  ReportBottle(message);
  WithdrawBottle(message);
  MyBottles(message);
  BottleReplies(message);
}

}  // namespace razi
