/*
 * Dispatches the lookup commands from one ordered table. Each entry has a match rule, an optional
 * prompt sent when the message is only the bare word, and a runner that receives the message with
 * every occurrence of the word removed. Runners fetch text, JSON or pictures from the lookups
 * service and reply. Testing continues with later entries unless a runner returns kStop, which
 * only the fuel-price runner can do.
 */
#include "content/lookup_commands.h"

#include <string>
#include <string_view>

#include "common/text.h"
#include "content/ai_chat.h"
#include "content/lookup_reports.h"
#include "delivery/media.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"
#include "web/text_extract.h"

namespace razi::content {
namespace {

enum class Match { kExact, kPrefix, kContains };

// What a command's run reports back to the handler.
enum class Flow { kGoOn, kStop };

using Runner = Flow (*)(const GroupMessage&, const std::string& argument);

struct LookupCommand {
  std::string_view word;
  Match match;
  // An empty prompt means the command runs even for the bare word.
  std::string_view prompt;  // sent instead of running when the message is the bare word
  Runner run;
};

void Reply(const GroupMessage& msg, std::string text) { SendReply(msg.context, msg.group, text); }

std::string Lookup(const std::string& path_and_query) {
  return web::ServiceUrl(web::service::kLookups, path_and_query);
}

// A plain-text lookup, converted from UTF-8.
std::string FetchText(const std::string& path_and_query) {
  return web::Utf8ToGbk(web::PlainGet(Lookup(path_and_query)));
}

web::JsonDoc FetchJson(const std::string& path_and_query) {
  web::JsonDoc doc;
  doc.Parse(web::Utf8ToGbk(web::WebRequest(Lookup(path_and_query))));
  return doc;
}

// A picture downloaded into a working file and sent with its text.
void ReplyDownloadedPicture(const GroupMessage& msg, std::string text, const std::string& url) {
  delivery::SendPictureFile(msg.context, msg.group, std::move(text),
                            delivery::DownloadToWorkingFile(url, delivery::MediaKind::kPicture));
}

// Recipes: a literal backslash-r in the answer stands for a line break.
void ReplyRecipe(const GroupMessage& msg, const std::string& path_and_query) {
  // The answer holds the two characters backslash and r, not a carriage return; each such pair
  // becomes CRLF.
  std::string text = ReplaceAll(FetchText(path_and_query), "\\r", "\r\n");
  // An answer under 11 bytes, including an empty one, is replaced by the busy text.
  if (text.size() < 11) text = "系统繁忙请稍后试试！";
  Reply(msg, text);
}

// The first 12 bytes of the Chinese characters of a name, encoded for a query.
std::string CoupleName(std::string_view name) {
  // 12 bytes are six two-byte GBK characters; a shorter name is kept whole.
  return web::ScriptUrlEncode(web::ChineseOnly(name).substr(0, 12));
}

Flow Chat(const GroupMessage& msg, const std::string&) {
  // The full message goes to ChatReply, which strips every asterisk itself.
  Reply(msg, ChatReply(msg.text));
  return Flow::kGoOn;
}

Flow FlatterDiary(const GroupMessage& msg, const std::string&) {
  Reply(msg, "舔狗日记：\r\n" + CleanWebText(FetchText("/api/za/tgrj.php")));
  return Flow::kGoOn;
}

Flow Translate(const GroupMessage& msg, const std::string& argument) {
  Reply(msg, CleanWebText(FetchText("/api/fany/fanyi.php?msg=" + web::ScriptUrlEncode(argument))));
  return Flow::kGoOn;
}

Flow OneLiner(const GroupMessage& msg, const std::string&) {
  Reply(msg, web::RandomOneLiner());
  return Flow::kGoOn;
}

Flow QQValue(const GroupMessage& msg, const std::string& argument) {
  Reply(msg, CleanWebText(FetchText("/api/qq/qqpg.php?qq=" + web::ScriptUrlEncode(argument))));
  return Flow::kGoOn;
}

Flow Horoscope(const GroupMessage& msg, const std::string& argument) {
  ReplyHoroscope(msg, argument);
  return Flow::kGoOn;
}

Flow Weather(const GroupMessage& msg, const std::string& argument) {
  ReplyWeather(msg, argument);
  return Flow::kGoOn;
}

Flow HeroRanking(const GroupMessage& msg, const std::string& argument) {
  ReplyHeroRanking(msg, argument);
  return Flow::kGoOn;
}

Flow FuelPrices(const GroupMessage& msg, const std::string& argument) {
  // Returns kStop when ReplyFuelPrices reports true, so no later command sees this message.
  return ReplyFuelPrices(msg, argument) ? Flow::kStop : Flow::kGoOn;
}

Flow HistoryToday(const GroupMessage& msg, const std::string&) {
  ReplyHistoryPicture(msg);
  return Flow::kGoOn;
}

Flow AnimeSelf(const GroupMessage& msg, const std::string&) {
  Reply(msg, FetchJson("/api/Ser.php?name=" + web::ScriptUrlEncode(GetNickname(msg.user)))
                 .GetText("text"));
  return Flow::kGoOn;
}

Flow DailyNews(const GroupMessage& msg, const std::string&) {
  // The news picture is sent by address, not downloaded first.
  delivery::SendPictureByUrl(msg.context, msg.group, "每日60s读世界",
                             Lookup("/api/60SReadWorld.php?"));
  return Flow::kGoOn;
}

Flow NameCount(const GroupMessage& msg, const std::string&) {
  // Only the Chinese characters left after removing the word are kept, so digits and Latin letters
  // in the name are dropped.
  const std::string name = web::ChineseOnly(RemoveEverywhere(msg.text, "重名查询"));
  const web::JsonDoc doc = FetchJson("/api/name/check.php?name=" + web::ScriptUrlEncode(name));
  Reply(msg, "姓名：" + name + "\r\n全国重名数量：" + doc.GetText("data.count"));
  return Flow::kGoOn;
}

Flow Fortune(const GroupMessage& msg, const std::string&) {
  // The sender's QQ number is the only query value.
  ReplyDownloadedPicture(msg, ">今日运势<", Lookup("/API/Yun/?let=" + msg.user));
  return Flow::kGoOn;
}

Flow CoupleUniverse(const GroupMessage& msg, const std::string& argument) {
  ReplyDownloadedPicture(msg, ">情侣宇宙<",
                         Lookup("/API/CPUni/?first=" + CoupleName(GetNickname(msg.user)) +
                                "&second=" + CoupleName(argument)));
  return Flow::kGoOn;
}

Flow HolidayCountdown(const GroupMessage& msg, const std::string&) {
  // Line feeds become CRLF, and the same 11-byte threshold as the recipes applies.
  std::string text = LfToCrLf(FetchText("/nlholiday.php?return="));
  if (text.size() < 11) text = "系统繁忙请稍后试试！";
  Reply(msg, text);
  return Flow::kGoOn;
}

Flow RandomRecipe(const GroupMessage& msg, const std::string&) {
  ReplyRecipe(msg, "/a/makefood.php?f=1&return=");
  return Flow::kGoOn;
}

Flow RecipeSearch(const GroupMessage& msg, const std::string& argument) {
  ReplyRecipe(msg, "/a/makefood.php?f=2&nr=" + web::ScriptUrlEncode(argument) + "&return=");
  return Flow::kGoOn;
}

Flow WhatToEat(const GroupMessage& msg, const std::string&) {
  Reply(msg, "今天吃：" + FetchJson("/api/today/food.php").GetText("food") + "吧！");
  return Flow::kGoOn;
}

Flow HoldSign(const GroupMessage& msg, const std::string&) {
  delivery::SendPictureByUrl(msg.context, msg.group, ">小人举牌<",
                             Lookup("/API/pai/?msg=" + RemoveEverywhere(msg.text, "举牌")));
  return Flow::kGoOn;
}

// The order in which the commands are tested.
constexpr LookupCommand kCommands[] = {
    {"*", Match::kPrefix, "", Chat},
    {"舔狗日记", Match::kExact, "", FlatterDiary},
    {"翻译", Match::kPrefix, "请加上你要翻译的内容！\r\n例如：翻译 你好", Translate},
    {"随机一言", Match::kExact, "", OneLiner},
    {"QQ估价", Match::kPrefix, "请加上你要查询的QQ号！\r\n例如：QQ估价 123456", QQValue},
    {"星座运势", Match::kPrefix, "请加上你要查询的星座名称！\r\n例如：星座运势 金牛座", Horoscope},
    {"天气查询", Match::kPrefix, "请加上需要查询的市区名称！\r\n例如：天气查询 安徽", Weather},
    {"战力查询", Match::kPrefix, "请加上需要查询的王者英雄名称！\r\n例如：战力查询 孙悟空",
     HeroRanking},
    // Its prompt comes after the request (ReplyFuelPrices).
    {"油价查询", Match::kPrefix, "", FuelPrices},
    {"历史今天", Match::kExact, "", HistoryToday},
    {"二次元的我", Match::kExact, "", AnimeSelf},
    {"今日新闻", Match::kExact, "", DailyNews},
    {"重名查询", Match::kPrefix, "", NameCount},
    {"今日运势", Match::kExact, "", Fortune},
    {"运势", Match::kExact, "", Fortune},
    {"情侣宇宙", Match::kPrefix, ">请输入对方名字\r\n情侣宇宙＋名字", CoupleUniverse},
    {"节日倒计时", Match::kExact, "", HolidayCountdown},
    {"随机菜谱", Match::kExact, "", RandomRecipe},
    {"菜谱查询", Match::kPrefix, "", RecipeSearch},
    {"吃什么", Match::kContains, "", WhatToEat},
    {"举牌", Match::kContains, "", HoldSign},
};

// A prefix test against a shorter text fails because compare sees different lengths; kContains
// goes through web::GbkFind.
bool Matches(const LookupCommand& c, const std::string& text) {
  switch (c.match) {
    case Match::kExact: return text == c.word;
    case Match::kPrefix: return text.compare(0, c.word.size(), c.word) == 0;
    case Match::kContains: return web::GbkFind(text, c.word) != std::string::npos;
  }
  return false;
}

}  // namespace

void LookupCommands(const GroupMessage& msg) {
  for (const LookupCommand& c : kCommands) {
    if (!Matches(c, msg.text)) continue;
    // The prompt goes out only for the exact bare word; "翻译 你好" runs Translate with the argument "
    // 你好".
    if (!c.prompt.empty() && msg.text == c.word) {
      Reply(msg, std::string(c.prompt));
      return;
    }
    // Since the scan continues after a command runs, one message can run several commands: "*吃什么"
    // gets a chat reply and then WhatToEat's suggestion.
    if (c.run(msg, RemoveEverywhere(msg.text, c.word)) == Flow::kStop) return;
  }
}

}  // namespace razi::content
