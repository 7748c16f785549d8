/*
 * Dispatches the picture commands from a fixed table of trigger words, each marked as an exact or
 * a prefix match, to the handler that serves it. PictureCommands walks the whole table for every
 * message and runs each matching entry. It passes the matched word along, so one handler such as
 * SendComposedAvatar can serve several words. A match does not stop the scan.
 */
#include "content/picture_commands.h"

#include <string_view>

#include "content/ai_drawing.h"
#include "content/avatar_effects.h"
#include "content/command_match.h"
#include "content/composed_avatars.h"
#include "content/interaction_emotes.h"
#include "content/picture_search.h"
#include "content/random_pictures.h"

namespace razi::content {
namespace {

using Runner = void (*)(const GroupMessage&, std::string_view word);

// One table row: the trigger word, how it is matched, and the handler that receives that word.
struct PictureCommand {
  std::string_view word;
  bool exact;  // the whole message, else the message's beginning
  // The handler gets the matched word so it can pick its variant.
  Runner run;
};

// Every word is tested for every message, in this order, which is the order of the replies when
// several match.
constexpr PictureCommand kCommands[] = {
    {"绘画", false, DrawPicture},
    {"我的头像", true, SendAvatarEffect},    {"好运头像", true, SendComposedAvatar},
    {"国庆头像", true, SendComposedAvatar},  {"新年头像", true, SendComposedAvatar},
    {"赞", false, SendComposedAvatar},       {"单身狗", false, SendComposedAvatar},
    {"咸鱼", false, SendComposedAvatar},     {"素描头像", true, SendAvatarEffect},
    {"随机头像框", true, SendAvatarEffect},  {"重影头像", true, SendAvatarEffect},
    {"吃", false, SendInteractionEmote},     {"捣", false, SendInteractionEmote},
    {"咬", false, SendInteractionEmote},     {"摸", false, SendInteractionEmote},
    {"冰淇淋", false, SendInteractionEmote}, {"牵", false, SendInteractionEmote},
    {"亲", false, SendInteractionEmote},     {"搜图", false, SearchPicture},
    {"搜表情", false, SearchPicture},        {"动漫图片", true, SendRandomPicture},
    {"电脑壁纸", true, SendRandomPicture},   {"原神壁纸", true, SendRandomPicture},
    {"ai壁纸", true, SendRandomPicture},     {"动漫头像", true, SendRandomPicture},
    {"随机头像", true, SendRandomPicture},   {"男生头像", true, SendRandomPicture},
    {"女生头像", true, SendRandomPicture},   {"情侣头像", true, SendRandomPicture},
    {"风景图片", true, SendRandomPicture},   {"三坑图片", true, SendRandomPicture},
    {"个性资料卡", true, SendAvatarEffect},  {"jk图片", true, SendRandomPicture},
    {"cos图片", true, SendRandomPicture},    {"白丝图片", true, SendRandomPicture},
    {"黑丝图片", true, SendRandomPicture},   {"美女图片", true, SendRandomPicture},
    {"帅哥图片", true, SendRandomPicture},   {"买家秀", true, SendRandomPicture},
    {"腿控图片", true, SendRandomPicture},   {"手绘图片", true, SendRandomPicture},
    {"油画头像", true, SendAvatarEffect},
};

}  // namespace

void PictureCommands(const GroupMessage& msg) {
  for (const PictureCommand& c : kCommands) {
    // Prefix entries catch any longer message, so "摸摸你" runs SendInteractionEmote with "摸". Exact
    // entries do not: "随机头像" does not fire for "随机头像框", which has its own entry.
    if (c.exact ? IsExactly(msg, c.word) : BeginsWith(msg, c.word)) c.run(msg, c.word);
  }
}

}  // namespace razi::content
