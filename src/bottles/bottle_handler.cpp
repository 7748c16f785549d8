#include "bottles/bottle_handler.h"

#include "bottles/moderation.h"
#include "bottles/throw_bottle.h"

namespace razi {

void DriftBottles(const GroupMessage& message) {
  ThrowBottle(message);
  // picking runs here
  ModerationCommands(message);
  // likes, views and comments run here
}

}  // namespace razi
