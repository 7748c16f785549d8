// Command menus: the owner's table of command words and their texts.
#include "menus/menus.h"

#include "common/text.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "web/http_client.h"

namespace razi {
namespace {

constexpr std::string_view kMenuSection = "菜单配置";
// A stored line break: a backslash followed by "n".
constexpr std::string_view kStoredLineBreak = "\\n";

struct MenuEntry {
  const char* word;
  const char* text;  // line breaks as CR LF
};

// The default set, in the order it is written. Trailing and doubled spaces are part of the texts.
// clang-format off
constexpr MenuEntry kDefaultMenus[] = {
    {"指令大全",
     ">>>指令大全<<<\r\n\r\n打卡签到 我的信息 \r\n捡漂流瓶 扔漂流瓶 \r\n设置性别 设置介绍\r\n我的通知 互动表情 \r\n图片功能 视频功能\r\n语音功能 头像功能\r\n便民功能 娱乐功能\r\n光遇助手 排行功能\r\n问题反馈 主人指令"},
    {"互动表情",
     "互动表情\r\n—\r\n赞 吃 咬 捣 摸 亲\r\n牵 咸鱼 单身狗 \r\n冰淇淋 \r\n——\r\n关键词后面可以加QQ号"},
    {"图片功能",
     "图片功能\r\n—\r\n动漫图片 美女图片 \r\n帅哥图片 jk图片\r\n风景图片 黑丝图片 \r\n白丝图片  电脑壁纸 \r\n原神壁纸  三坑图片\r\nai壁纸   买家秀\r\ncos图片 搜图 搜表情 \r\n个性资料卡 绘画"},
    {"视频功能",
     "视频功能\r\n—\r\n女大视频 动态壁纸\r\n白丝视频 黑丝视频\r\n漫展视频 翻唱视频\r\n小姐姐视频 某明星视频"},
    {"语音功能",
     "语音功能\r\n—\r\n点歌＋歌名\r\n发送语音\r\n绿茶语音\r\n御姐语音\r\n怼人语音\r\n唱一首歌"},
    {"头像功能",
     "头像功能\r\n—\r\n我的头像 动漫头像\r\n好运头像 国庆头像\r\n新年头像 随机头像\r\n情侣头像 男生头像\r\n女生头像 重影头像\r\n油画头像 素描头像\r\n随机头像框"},
    {"便民功能",
     "便民功能\r\n—\r\n天气查询＋地区\r\n星座运势＋名称\r\n油价查询＋城市\r\n战力查询＋英雄\r\nQQ估价＋QQ号\r\n翻译＋中/英\r\n举牌＋内容\r\n舔狗日记 \r\n随机一言\r\n智能聊天\r\n重名查询\r\n随机菜谱\r\n菜谱查询\r\n二次元的我\r\n节日倒计时\r\n今日超能力\r\n今天吃什么"},
    {"娱乐功能",
     "娱乐功能\r\n—\r\n打坐\r\n敲木鱼\r\n猜数字\r\n今日运势\r\n情侣宇宙＋对方名字"},
    {"问题反馈",
     "【问题反馈】\r\n开发者QQ：1000000001（微信同号）\r\n开发者QQ：2000000002（备用）\r\n官方群聊：800000008"},
    {"主人指令",
     ">>>主人指令<<<\r\n\r\n检测更新\r\n更新日志\r\n运行状态 \r\n复读＋内容 \r\n发图＋url\r\n推荐＋编号\r\n查询＋用户名/QQ\r\n图卡＋#链接#大标题#小标题\r\n文卡＋内容\r\n审核列表\r\n通过＋编号\r\n拒绝＋编号\r\n删除＋编号"},
    {"光遇助手",
     "光遇助手\r\n-\r\n每日任务\r\n活动日历\r\n先祖复刻\r\n免费魔法\r\n季节剩余\r\n大蜡位置\r\n季蜡位置"},
};
// clang-format on

}  // namespace

void CommandMenu(const GroupMessage& message) {
  // An empty message names no entry (the store would answer an empty key with empty text), and
  // an entry without text has nothing to send.
  if (message.text.empty()) return;
  std::string text = IniStore::ReadValue(kSettingsFile, kMenuSection, message.text, "无");
  if (text == "无" || text.empty()) return;
  text = ReplaceAll(text, kStoredLineBreak, "\r\n");
  const std::string one_liner = web::RandomOneLiner();
  text = ReplaceAll(text, "[随机一言]", one_liner);
  // The menu page stores a typed "[" and "]" as "【" and "】".
  text = ReplaceAll(text, "【随机一言】", one_liner);
  SendReply(message.context, message.group, text);
}

void WriteDefaultMenus() {
  for (const MenuEntry& entry : kDefaultMenus) {
    IniStore::WriteValue(kSettingsFile, kMenuSection, entry.word,
                         ReplaceAll(entry.text, "\r\n", kStoredLineBreak));
  }
}

}  // namespace razi
