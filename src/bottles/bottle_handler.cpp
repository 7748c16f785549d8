#include "bottles/bottle_handler.h"

#include "bottles/likes_and_comments.h"
#include "bottles/pick_bottle.h"

namespace razi {

void DriftBottles(const GroupMessage& message) {
  // picking runs here
  PickBottle(message);
  // likes, views and comments run here
  LikesViewsAndComments(message);
}

}  // namespace razi
