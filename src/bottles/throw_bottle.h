// Throwing a drift bottle ("扔漂流瓶"): the checks, the bottle number, the review record, the
// counters, the point charge and the reply.
#pragma once

#include <string>
#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi {

// What a throw message carries into the bottle: the text as it is stored (line breaks as
// "【换行】") and the web address of the first attached picture (empty without one).
struct ThrownContent {
  std::string text;
  std::string picture_url;
};
ThrownContent ThrownContentOf(std::string_view cleaned_text, std::string_view raw_text);

// True when the text holds one of the forbidden words of "机器设置.ini" [瓶子配置] "违禁词"
// ("#"-separated; empty words skipped).
bool HoldsForbiddenWord(std::string_view text);

// The number of the next bottle: "100" followed by the throw counter, or a random ten-character
// number when a published or queued bottle already has that one.
std::string NextBottleNumber();

// "扔漂流瓶": does nothing unless the cleaned text begins with the command word.
void ThrowBottle(const GroupMessage& message);

}  // namespace razi
