// Every lookup command through the exports against the fake web service: the request it makes
// and the replies it sends, byte for byte; then what each command answers when its service is
// unreachable, answers garbage or answers an error status.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "web_content_fixture.h"

namespace razi::test {
namespace {

class LookupCommandsTest : public WebContentTest {
 protected:
  void SetUp() override {
    WebContentTest::SetUp();
    // The sender's nickname 小明abc, used by 二次元的我 and by 情侣宇宙.
    SetIni("用户QQ取昵称.ini", "QQ取昵称", "123456", "小明abc");
  }
};

// The busy reply of the holiday and recipe lookups.
constexpr const char* kBusy = "系统繁忙请稍后试试！";
constexpr const char* kWeatherFailure = "查询失败，请检查地区名称是否正确，或系统繁忙请稍后试试！";
constexpr const char* kHoroscopeFailure =
    "查询失败，请检查星座名称是否正确，或系统繁忙请稍后试试！";
constexpr const char* kHeroFailure = "查询失败，请检查英雄名称是否正确，或系统繁忙请稍后试试！";
// The fuel failure lists the supported regions.
constexpr const char* kFuelFailure =
    "请检查地区名称是否正确！支持：北京,上海,江苏,天津,重庆,江西,辽宁,安徽,内蒙古,福建,宁夏,甘肃,"
    "青海,广东,山东,广西,山西,贵州,陕西,海南,四川,河北,西藏,河南,新疆,黑龙江,吉林,云南,湖北,浙江,"
    "湖南";

constexpr const char* kHefei = "%E5%90%88%E8%82%A5";               // 合肥
constexpr const char* kHefeiCity = "%E5%90%88%E8%82%A5%E5%B8%82";  // 合肥市

TEST_F(LookupCommandsTest, EveryCommandMakesItsRequestAndReply) {
  // The reply turns <br> into CR LF and the ASCII comma and period into full-width ones.
  Text("/api/za/tgrj.php", "我等你,到了.<br>晚安");
  Text("/api/fany/fanyi.php", "hello, world.");
  Text("/api/za/yiyan.php", "人生如逆旅");
  Text("/api/qq/qqpg.php", "估价：100元");
  // A literal backslash-n in the answer becomes CR LF in the reply.
  Text("/api/xingzuo.php", "金牛座今日运势\\n综合：四颗星,工作顺利.爱情甜蜜,财运平平");
  // The reply's tip line drops 黄色 and 信号: 黄色预警信号请注意 turns into 预警请注意.
  Json("/api/tian", platform::GbkToUtf8(
                        R"({"code":200,"data":{"degree":"20","max_degree":"25","min_degree":"15",)"
                        R"("humidity":"60%","precipitation":"0","pressure":"1012","weather":"晴",)"
                        R"("windn":"东风","windr":"3级","sunup":"06:00","sunset":"18:00",)"
                        R"("tips":"黄色预警信号请注意"}})"));
  Json("/api/zhanli.php",
       platform::GbkToUtf8(R"({"code":200,"data":{"platform":"安卓QQ","area":"城东","areaPower":)"
                           R"(1000,"city":"合肥","cityPower":2000,"province":"安徽",)"
                           R"("provincePower":3000,"国标":4000,"updatetime":"2024-09-17"}})"));
  // The fuel service answers GBK already.
  web_.AnswerText("/oilprice/api",
                  R"({"status":1,"data":{"date":"2024-09-17","p0":"7.1","p92":"7.5",)"
                  R"("p95":"8.0","p98":"8.9"}})");
  Json("/api/za/lishi.php",
       platform::GbkToUtf8(R"({"code":200,"day":"9月17日","content":"事件一,事件二"})"));
  Json("/api/Ser.php", platform::GbkToUtf8(R"({"text":"你是魔法少女"})"));
  Json("/api/name/check.php", R"({"data":{"count":12}})");
  web_.AnswerText("/API/Yun/", "YUN");
  web_.AnswerText("/API/CPUni/", "COUPLE");
  // A bare LF becomes CR LF, while the CR LF that is already there gets a second CR.
  Text("/nlholiday.php", "距离春节\n还有10天\r\n完");
  // A literal backslash-r becomes CR LF.
  Text("/a/makefood.php", "红烧肉\\r五花肉切块");
  Json("/api/today/food.php", platform::GbkToUtf8(R"({"food":"面条"})"));

  struct Case {
    std::string message;
    std::vector<Fetch> fetches;
    std::vector<HostCall> calls;
  };
  // A command with no argument mostly replies with its example prompt and makes no request. 油价查询
  // and 重名查询 are the exceptions: they still request, with an empty area or name. 重名查询 keeps only
  // the Chinese characters of the name, so 张三abc asks for 张三. The weather asks for 合肥市, with 市
  // added to the city.
  const Case cases[] = {
      {"舔狗日记", {{"/api/za/tgrj.php"}}, {Say("g1", "舔狗日记：\r\n我等你，到了。\r\n晚安")}},
      {"翻译", {}, {Say("g1", "请加上你要翻译的内容！\r\n例如：翻译 你好")}},
      {"翻译你好",
       {{"/api/fany/fanyi.php?msg=%E4%BD%A0%E5%A5%BD"}},
       {Say("g1", "hello， world。")}},
      {"随机一言", {{"/api/za/yiyan.php", Facility::kWeb}}, {Say("g1", "人生如逆旅")}},
      {"QQ估价", {}, {Say("g1", "请加上你要查询的QQ号！\r\n例如：QQ估价 123456")}},
      {"QQ估价10001", {{"/api/qq/qqpg.php?qq=10001"}}, {Say("g1", "估价：100元")}},
      {"星座运势", {}, {Say("g1", "请加上你要查询的星座名称！\r\n例如：星座运势 金牛座")}},
      {"星座运势金牛座",
       {{"/api/xingzuo.php?msg=%E9%87%91%E7%89%9B%E5%BA%A7"}},
       {Say("g1", "金牛座今日运势\r\n综合：四颗星，工作顺利。爱情甜蜜，财运平平")}},
      {"天气查询", {}, {Say("g1", "请加上需要查询的市区名称！\r\n例如：天气查询 安徽")}},
      {"天气查询合肥",
       {{std::string("/api/tian?city=") + kHefeiCity, Facility::kWeb}},
       {Say("g1",
            "查询城市：合肥市\r\n当前温度：20\r\n最高温度：25\r\n最低温度：15\r\n湿度：60%\r\n"
            "降水：0\r\n压力：1012\r\n天气：晴\r\n风向：东风\r\n风级：3级\r\n日出：06:00\r\n"
            "日落：18:00\r\n提示：预警请注意")}},
      {"战力查询", {}, {Say("g1", "请加上需要查询的王者英雄名称！\r\n例如：战力查询 孙悟空")}},
      {"战力查询孙悟空",
       {{"/api/zhanli.php?hero=%E5%AD%99%E6%82%9F%E7%A9%BA&type=aqq", Facility::kWeb}},
       {Say("g1",
            "查询英雄：孙悟空\r\n查询平台：安卓QQ\r\n区域：城东\r\n区域战力：1000\r\n城市：合肥\r\n"
            "城市战力：2000\r\n省份：安徽\r\n省份战力：3000\r\n国标：4000\r\n"
            "更新时间：2024-09-17")}},
      // The fuel prompt comes after the request.
      {"油价查询",
       {{"/oilprice/api?area=", Facility::kWeb}},
       {Say("g1", "请发送：油价查询＋地区")}},
      {"油价查询安徽",
       {{"/oilprice/api?area=%E5%AE%89%E5%BE%BD", Facility::kWeb}},
       {Say("g1",
            "更新日期：2024-09-17\r\n地区：安徽\r\n0#柴油：7.1\r\n92#汽油：7.5\r\n95#汽油：8.0\r\n"
            "98#汽油：8.9")}},
      {"历史今天",
       {{"/api/za/lishi.php?format=json", Facility::kWeb}},
       {Say("g1", "历史今天", "@picture:*")}},
      {"二次元的我",
       {{"/api/Ser.php?name=%E5%B0%8F%E6%98%8Eabc", Facility::kWeb}},
       {Say("g1", "你是魔法少女")}},
      {"今日新闻", {}, {Say("g1", "每日60s读世界", "BASE/api/60SReadWorld.php?")}},
      {"重名查询张三abc",
       {{"/api/name/check.php?name=%E5%BC%A0%E4%B8%89", Facility::kWeb}},
       {Say("g1", "姓名：张三\r\n全国重名数量：12")}},
      {"重名查询",
       {{"/api/name/check.php?name=", Facility::kWeb}},
       {Say("g1", "姓名：\r\n全国重名数量：12")}},
      {"今日运势", {{"/API/Yun/?let=123456"}}, {Say("g1", ">今日运势<", "@picture:YUN")}},
      {"运势", {{"/API/Yun/?let=123456"}}, {Say("g1", ">今日运势<", "@picture:YUN")}},
      {"情侣宇宙", {}, {Say("g1", ">请输入对方名字\r\n情侣宇宙＋名字")}},
      // Own name 小明abc: its Chinese characters; the partner's first six characters.
      {"情侣宇宙一二三四五六七",
       {{"/API/CPUni/?first=%E5%B0%8F%E6%98%8E&second=%E4%B8%80%E4%BA%8C%E4%B8%89%E5%9B%9B%E4%BA%94"
         "%E5%85%AD"}},
       {Say("g1", ">情侣宇宙<", "@picture:COUPLE")}},
      // A carriage return already before a line feed stays: CR CR LF.
      {"节日倒计时", {{"/nlholiday.php?return="}}, {Say("g1", "距离春节\r\n还有10天\r\r\n完")}},
      {"随机菜谱", {{"/a/makefood.php?f=1&return="}}, {Say("g1", "红烧肉\r\n五花肉切块")}},
      {"菜谱查询鱼",
       {{"/a/makefood.php?f=2&nr=%E9%B1%BC&return="}},
       {Say("g1", "红烧肉\r\n五花肉切块")}},
      {"今天吃什么", {{"/api/today/food.php", Facility::kWeb}}, {Say("g1", "今天吃：面条吧！")}},
      // Beginning with 吃, it is also the eat emote of the picture commands, which come first.
      {"吃什么",
       {{"/api/today/food.php", Facility::kWeb}},
       {Say("g1", "表情来咯", "BASE/api/qq/face_bite.php?qq=123456"),
        Say("g1", "今天吃：面条吧！")}},
      {"举牌你好&x", {}, {Say("g1", ">小人举牌<", "BASE/API/pai/?msg=你好&x")}},
      // A message for several commands gets every reply, in the table's order.
      {"举牌吃什么",
       {{"/api/today/food.php", Facility::kWeb}},
       {Say("g1", "今天吃：面条吧！"), Say("g1", ">小人举牌<", "BASE/API/pai/?msg=吃什么")}},
  };
  // Run sends each message and expects exactly these fetches and host calls.
  for (const Case& c : cases) Run(c.message, c.fetches, c.calls);
}

TEST_F(LookupCommandsTest, TheHistoryPictureIsAJpegOfTheText) {
  // code is the string "200" here, and the picture is still made.
  Json("/api/za/lishi.php",
       platform::GbkToUtf8(R"({"code":"200","day":"9月17日","content":"事件一,事件二"})"));
  Host().GroupMessage("g1", "s1", "历史今天");
  const auto requests = TakeRequests();
  ASSERT_EQ(SentTexts(requests).size(), 1u);
  for (const auto& r : requests)
    if (r.code == 34) {
      // The saved file starts with FF D8, the JPEG start-of-image marker.
      EXPECT_EQ(ReadFileBytes(PathFromGbk(r.fields[4])).substr(0, 2), "\xFF\xD8");
    }
}

TEST_F(LookupCommandsTest, TheWeatherFallsBackToTheSecondSource) {
  // A non-200 code from the first source sends the lookup on to the second, queried with the bare
  // city name.
  Json("/api/tian", R"({"code":404})");
  // The reply is the text from 地区 up to the -. Inside it, LF becomes CR LF and 黄色 and 信号 are
  // removed.
  Text("/api/za/tianqi.php", "预报：地区：合肥\n今天晴 黄色预警信号-完");
  Run("天气查询合肥",
      {{std::string("/api/tian?city=") + kHefeiCity, Facility::kWeb},
       {std::string("/api/za/tianqi.php?city=") + kHefei + "&type=text"}},
      {Say("g1", "地区：合肥\r\n今天晴 预警")});
  // Nothing between the markers: the failure reply.
  Text("/api/za/tianqi.php", "地区-");
  Run("天气查询合肥",
      {{std::string("/api/tian?city=") + kHefeiCity, Facility::kWeb},
       {std::string("/api/za/tianqi.php?city=") + kHefei + "&type=text"}},
      {Say("g1", kWeatherFailure)});
}

// The limit counts bytes: 40 bytes give the failure text, 41 bytes are passed on as they are.
TEST_F(LookupCommandsTest, AHoroscopeOfFortyBytesOrLessIsAFailure) {
  Text("/api/xingzuo.php", std::string(40, 'x'));
  Run("星座运势金牛座", {{"/api/xingzuo.php?msg=%E9%87%91%E7%89%9B%E5%BA%A7"}},
      {Say("g1", kHoroscopeFailure)});
  Text("/api/xingzuo.php", std::string(41, 'x'));
  Run("星座运势金牛座", {{"/api/xingzuo.php?msg=%E9%87%91%E7%89%9B%E5%BA%A7"}},
      {Say("g1", std::string(41, 'x'))});
}

// What the commands with a failure text answer when their service fails, three ways.
TEST_F(LookupCommandsTest, FailingServicesGetTheFeaturesOwnReplies) {
  struct Case {
    std::string message;
    std::string reply;
  };
  // Only the food and name lookups still build their reply, around an empty value.
  const Case cases[] = {
      {"星座运势金牛座", kHoroscopeFailure},
      {"天气查询合肥", kWeatherFailure},
      {"战力查询孙悟空", kHeroFailure},
      {"油价查询安徽", kFuelFailure},
      {"历史今天", "接口出错了呢，请联系开发者！"},
      {"节日倒计时", kBusy},
      {"随机菜谱", kBusy},
      {"菜谱查询鱼", kBusy},
      {"今天吃什么", "今天吃：吧！"},
      {"重名查询张三", "姓名：张三\r\n全国重名数量："},
  };
  const std::vector<std::string> paths = {
      "/api/xingzuo.php",    "/api/tian",          "/api/za/tianqi.php", "/api/zhanli.php",
      "/oilprice/api",       "/api/za/lishi.php",  "/nlholiday.php",     "/a/makefood.php",
      "/api/today/food.php", "/api/name/check.php"};
  enum class Way { kUnreachable, kGarbage, kErrorStatus };
  // The ways run in order: kGarbage points back at the fake service after the unreachable address,
  // and kErrorStatus replaces the garbage answers.
  for (Way way : {Way::kUnreachable, Way::kGarbage, Way::kErrorStatus}) {
    SCOPED_TRACE(static_cast<int>(way));
    if (way == Way::kUnreachable) PointServicesAt("http://127.0.0.1:1");
    // Short answers: the plain-text lookups reply with a long answer as it is (below).
    if (way == Way::kGarbage) {
      PointServicesAt(web_.BaseUrl());
      // <oops> is six bytes, short enough to count as a failure, unlike a long error page.
      for (const auto& p : paths) web_.AnswerText(p, "<oops>");
    }
    if (way == Way::kErrorStatus)
      for (const auto& p : paths) Json(p, R"({"code":5})", 500);
    for (const Case& c : cases) {
      SCOPED_TRACE(Utf8(c.message));
      Host().GroupMessage("g1", "s1", c.message);
      ExpectCalls(TakeRequests(), {Say("g1", c.reply)});
      // Clears the recorded fetches so the next case starts empty; their number varies, since the
      // weather tries two sources.
      Fetches();
    }
  }
}

TEST_F(LookupCommandsTest, PlainTextLookupsPassALongErrorPageOn) {
  // A 502 status with a long body is not a failure for this lookup: the body is sent as the reply.
  Text("/nlholiday.php", "<html>502 Bad Gateway</html>", 502);
  Run("节日倒计时", {{"/nlholiday.php?return="}}, {Say("g1", "<html>502 Bad Gateway</html>")});
}

TEST_F(LookupCommandsTest, TheChatAnswerRunsForStarMessages) {
  SetIni("机器设置.ini", "AI聊天", "appid", "0123456789abcdef0123456789abcdef");
  SetIni("机器设置.ini", "AI聊天", "userid", "fedcba9876543210fedcba9876543210");
  // The chat answer also runs through the lookup command table, with the same {br} and 小思
  // clean-ups.
  Json("/bot", platform::GbkToUtf8(R"({"data":{"info":{"text":"我是小思{br}你好"}}})"));
  Run("*你好",
      {{"/bot?appid=0123456789abcdef0123456789abcdef&userid=fedcba9876543210fedcba9876543210"
        "&spoken=%E4%BD%A0%E5%A5%BD",
        Facility::kWeb}},
      {Say("g1", "我是小酷\r\n你好")});
}

}  // namespace
}  // namespace razi::test
