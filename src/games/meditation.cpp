// "打坐": the meditation game.
#include "common/random.h"
#include "games/delay_pumping.h"
#include "games/games.h"
#include "host/plugin.h"
#include "pipeline/reply.h"

namespace razi {

// No separator is put between DataDir() and the folder name.
std::string PictureMaterialPath(const std::string& file_name) {
  return DataDir() + "图片素材" + platform::kPathSeparator + file_name;
}

void Meditation(const GroupMessage& message) {
  if (message.text != "打坐") return;
  const std::string picture = PictureMaterialPath("打坐.gif");
  std::string start = "开始打坐...";
  SendReply(message.context, message.group, start, picture);
  // Blocks the calling thread for 1 to 100 seconds, so the end notice follows the start by that
  // long.
  DelayPumping(RandomInt(1, 100), kSeconds);
  std::string done = "打坐完成";
  SendReply(message.context, message.group, done, picture);
}

}  // namespace razi
