#include "games/game_dispatcher.h"

#include "checkin/points.h"

namespace razi {

void GameDispatcher(const GroupMessage& message) {
  NewbieGift(message);
  // Meditation, wooden fish, number guessing and the superpower vote follow here.
}

}  // namespace razi
