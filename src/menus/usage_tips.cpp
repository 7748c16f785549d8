// The last handler of the chain: counts every handled message for the usage statistics and
// gives each user one usage tip, some seconds after their first handled message.
#include "menus/usage_tips.h"

#include <iterator>

#include "common/random.h"
#include "games/delay_pumping.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "store/usage_stats.h"

namespace razi {
namespace {

constexpr std::string_view kTipFile = "用户使用提示.ini";
constexpr std::string_view kTipSection = "提示";
constexpr std::int64_t kTipDelaySeconds = 10;

// Doubled spaces are part of the texts.
// clang-format off
constexpr const char* kTips[] = {
    "还可以艾特我发送：（捡漂流瓶） 查看大海中正在漂流的瓶子，期待被你捡到哦！",
    "还可以发送：扔漂流瓶＋内容\r\n例如：扔漂流瓶 你现在捡到我的瓶子时间于我扔出时间间隔多久了呢？",
    "还可以对我发送：扔漂流瓶＋内容\r\n例如：扔漂流瓶 你喜欢吃蛋糕吗？喜欢的话给我的漂流瓶点个赞吧！",
    "还可以对我发送：指令大全  （查看我的全部指令）",
    "还可以对我发送：点赞＋瓶子编号\r\n例如：点赞 10066",
    "还可以对我发送：扔漂流瓶＋内容 （可以扔一个带有文本的漂流瓶，瓶子审核通过后全部频道可见！）",
    "还可以对我发送：查看＋瓶子编号 （即可看到这个漂流瓶/许愿瓶的数据哦）",
    "还可以对我发送：查看＋瓶子编号 （即可看到这个瓶子的数据哦）",
    "还可以对我发送：白丝图片 （触发图片发送）",
    "还可以对我发送：新年头像 （可以生成一张2024新年头像！）",
    "还可以对我发送：赞 或 赞＋QQ （可以生成一张互动表情！）",
    "还可以对我发送：单身狗  （可以生成一张互动表情！）",
    "还可以对我发送：天气查询＋地区 （可以查看该地区的当天天气！）",
    "还可以对我发送：战力查询＋英雄名称 （可以查看王者荣耀英雄全国战力排行！）",
    "还可以对我发送：重影头像（可以生成一张半透明重影头像！）",
    "还可以对我发送：个性资料卡  （可以生成一张靓号资料卡！）",
    "如果遇到机器人出现接口报错问题以及bug请及时发送【问题反馈】进行提报！",
    "发布优质的漂流瓶内容可以获得流量推荐！",
    "扔漂流瓶＋内容＋带上图片发送即可上传一个带有图片内容的漂流瓶！",
    "发送>设置性别 男 （即可设置性别）",
    "发送>设置介绍＋内容 （即可设置介绍内容）",
    "获得积分的方法可以通过【打卡签到】获得！",
};
// clang-format on
static_assert(std::size(kTips) == 22);

}  // namespace

std::string RandomTip() {
  return kTips[RandomInt(1, static_cast<std::int64_t>(std::size(kTips))) - 1];
}

void UsageTips(const GroupMessage& message) {
  const bool tip_due = IniStore::ReadValue(kTipFile, kTipSection, message.user, "真") == "真";
  CountProcessedMessage(message.sender, message.group);
  IniStore::WriteValue("群发列表.ini", "群聊列表", message.group, "真");
  if (!tip_due) return;
  // The marker is written first: the tip is given once, also when the wait is cut short.
  IniStore::WriteValue(kTipFile, kTipSection, message.user, "假");
  DelayPumping(kTipDelaySeconds, kSeconds);
  std::string tip = EmojiText("\\u2764") + RandomTip();
  SendReply(message.context, message.group, tip);
}

}  // namespace razi
