/*
 * Offers each group message to the newbie gift and then the games, always in this fixed order.
 */
#include "games/game_dispatcher.h"

#include "checkin/points.h"
#include "games/games.h"

namespace razi {

void GameDispatcher(const GroupMessage& message) {
  NewbieGift(message);
  Meditation(message);
  WoodenFish(message);
  NumberGuessing(message);
  SuperpowerVote(message);
}

}  // namespace razi
