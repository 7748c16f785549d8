// The group handler chain, in its fixed order. Every message is offered to every slot; each
// handler recognises its own command words. Slots whose feature is not built yet are empty.
#include "pipeline/group_pipeline.h"

#include "bottles/bottle_handler.h"
#include "bottles/leaderboards.h"
#include "bottles/pick_bottle.h"
#include "checkin/checkin.h"
#include "checkin/profile.h"
#include "content/game_helper.h"
#include "content/lookup_commands.h"
#include "content/picture_commands.h"
#include "content/video_commands.h"
#include "content/voice_commands.h"
#include "games/game_dispatcher.h"
#include "menus/menus.h"
#include "menus/usage_tips.h"
#include "owner/owner.h"
#include "pipeline/day_rollover.h"

#include <iterator>

namespace razi {
namespace {

constexpr HandlerSlot kChain[] = {
    {"每日换日", DailyRollover},  // 1  day and month rollover
    {"每日签到", DailyCheckIn},   // 2  daily check-in
    {"漂流瓶", DriftBottles},     // 3  drift bottles: throw, pick, moderate, like, view, comment
    {"许愿瓶", WishBottles},      // 4  wish bottle
    {"语音命令", content::VoiceCommands},  // 5  voice commands
    {"视频命令", content::VideoCommands},  // 6  video commands
    {"图片命令", content::PictureCommands},  // 7  picture and avatar commands
    {"小游戏", GameDispatcher},   // 8  mini games, superpower vote, newbie gift
    {"排行榜", Leaderboards},     // 9  leaderboards
    {"查询命令", content::LookupCommands},  // 10 lookup commands
    {"游戏查询", content::GameHelperCommands},  // 11 game lookups
    {"个人信息", ProfileCommands},  // 12 profile commands
    {"主人命令", OwnerCommands},  // 13 owner commands
    {"菜单", CommandMenu},        // 14 command menus
    {"卡片测试", TestCommands},   // 15 card and voice tests
    {"使用提示", UsageTips},      // 16 usage tips and notices
};
static_assert(std::size(kChain) == 16);

}  // namespace

std::span<const HandlerSlot> GroupHandlerChain() { return kChain; }

}  // namespace razi
