// The command set of private chat, run for every private message after its intake.
#pragma once

#include <string>

namespace razi {

// `text` is the cleaned private text (every "/" and ASCII space removed). The checks run in this
// order, each on its own match: the "*" chat, the video commands, the private pick, the loop task.
void RunPrivateCommands(const std::string& context, const std::string& sender,
                        const std::string& text);

// "小姐姐视频", "漫展视频", "白丝视频", "黑丝视频" (leading words): a random video of the
// random-video service, sent privately. True when the text was one of them.
bool PrivateVideoCommand(const std::string& context, const std::string& sender,
                         const std::string& text);

}  // namespace razi
