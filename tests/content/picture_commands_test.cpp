// Every picture and avatar command through the exports against the fake web service: the
// request each makes (target, protocol version, user agent) and the host requests it produces,
// byte for byte; then the failure paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/platform.h"
#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

// The case table leaves out the fields a case does not need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace razi::test {
namespace {

// Field separator placed between the fields of an expected send request; SendRequest also ends the
// request with it.
constexpr const char* kSep = "%@#bee#@%";

// How a fetch must reach the fake service. The fetch loop checks kPlainGet for HTTP/1.0, the older
// user agent and no Referer. It checks kInet and kWeb alike for HTTP/1.1, the newer user agent, a
// Referer starting with the request's own address, and zh-cn.
enum class Facility { kPlainGet, kInet, kWeb };
// How the reply's picture field is checked: kNone expects it empty, kAddress compares it with an
// address, and kFile checks a written working file by its name and its bytes.
enum class Route { kNone, kAddress, kFile };

// One expected web request; target is compared exactly with the recorded target, query included.
struct Fetch {
  std::string target;  // path and query as sent
  Facility facility;
};

// One command message and everything it must produce. Fields a case leaves out default to no
// fetches, no notices, Route::kNone, highest 0 and no byte check.
struct Case {
  std::string message;
  std::vector<Fetch> fetches;        // in order, the network clock left out
  std::vector<std::string> notices;  // texts sent before the reply
  std::string reply;
  Route route = Route::kNone;
  // kAddress: the picture address ("BASE" stands for the fake service's address);
  // kFile: the working file's name pattern ("N" is its number) and contents.
  std::string picture;
  int highest = 0;         // kFile: largest number of the working file
  std::string file_bytes;  // kFile: what the file holds (unchecked when empty)
};

// Each case in this file runs against one fake web service whose answers SetUp installs and
// individual tests may replace by answering the same path again.
class PictureCommandsTest : public PluginTest {
 protected:
  // The sender s1 is bound to 123456, which is why the avatar and emote targets in the case table
  // use 123456 when the message names no one else.
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    Bind("s1", "123456");
    // Each body is a short marker, so a kFile case can tell from the written file which path was
    // downloaded. For example, 白丝图片 must end up holding WHITE after following its redirect.
    const std::pair<const char*, const char*> bodies[] = {
        {"/api/jk.php", "JK"},
        {"/api/yscos.php", "COS"},
        {"/pic/white.jpg", "WHITE"},
        {"/pic/black.jpg", "BLACK"},
        {"/API/boy/api.php", "BOY"},
        {"/API/meizi/api.php", "LEGS"},
        {"/API/v1/shouhui/api.php", "DRAWN"},
        {"/pic/beauty.jpg", "BEAUTY"},
        {"/g", "AVATAR"},
        {"/api/avath/xian", "SKETCH"},
        {"/api/avath/painting", "OIL"},
        {"/API/head/api.php", "FRAME"},
        {"/wz/tmtx.php", "GHOST"},
    };
    for (const auto& [path, body] : bodies) web_.AnswerText(path, body);
    // These two paths answer 302, so their cases expect two fetches: the ?return=302 request and
    // then the picture it points to.
    Redirect("/api/baisi", "/pic/white.jpg");
    Redirect("/api/heisi", "/pic/black.jpg");
    // This body names a picture on the fake service itself, hence the second fetch of
    // /pic/beauty.jpg. The img.example addresses below are only handed on as addresses and never
    // fetched.
    Json("/api/meinvpic", R"({"code":200,"data":")" + web_.Url("/pic/beauty.jpg") + R"("})");
    Json("/api/taobao/img.php", R"({"imgurl":"http://img.example/show.jpg"})");
    // The body is written as GBK and converted before serving; the 个性资料卡 case expects name=小明 in
    // its address, without the trailing question mark.
    Json("/API/QQMemberInfo/", platform::GbkToUtf8(R"({"code":200,"data":{"name":"小明?"}})"));
    Json("/api/img/360", R"({"code":200,"data":{"url":"http://img.example/cat.jpg"}})");
    // Two addresses come back; the 搜表情猫 case expects the last one, e1.gif.
    Json("/api/bbq_ss.php",
         R"({"code":"200","data":["http://img.example/e0.gif","http://img.example/e1.gif"]})");
  }
  // Answers path with a 302 whose Location is the fake service's full address for to.
  void Redirect(const std::string& path, const std::string& to) {
    FakeResponse r;
    r.status = 302;
    r.headers = {{"Location", web_.Url(to)}};
    web_.Answer(path, r);
  }
  // Serves the body unchanged with a JSON content type and the default status.
  void Json(const std::string& path, const std::string& utf8_body) {
    FakeResponse r;
    r.body = utf8_body;
    r.content_type = "application/json";
    web_.Answer(path, r);
  }
  // Replaces a leading BASE with the fake service's base address, so "BASE/api/kiss?qq=123456"
  // becomes BaseUrl() + "/api/kiss?qq=123456". Text without that prefix comes back unchanged.
  std::string Base(const std::string& text) const {
    std::string out = text;
    if (out.rfind("BASE", 0) == 0) out = web_.BaseUrl() + out.substr(4);
    return out;
  }
  // The web requests made since the last call, the network clock's left out.
  std::vector<RecordedRequest> Fetches() { return web_.TakeFetches(); }

  FakeWebService web_;
};

// The send request a reply must be, byte for byte, given the ids the host put in its context.
std::string SendRequest(const sim::Request& actual, const std::string& text,
                        const std::string& picture) {
  // Fields 1, 6 and 7 are copied from the actual request, so only the code, group, text, picture
  // and the literal "0" are really compared. The layout is 34, f[1], g1, text, picture, 0, f[6],
  // f[7], each followed by kSep.
  const auto& f = actual.fields;
  // Indexing f[7] needs at least eight fields; the placeholder text makes the caller's comparison
  // fail instead.
  if (f.size() < 8) return "<short request>";
  return "34" + std::string(kSep) + f[1] + kSep + "g1" + kSep + text + kSep + picture + kSep + "0" +
         kSep + f[6] + kSep + f[7] + kSep;
}

// For each case: send the message from s1 in g1, keep the code-34 requests, check the notices and
// then the reply, and finally check the web fetches in order.
TEST_F(PictureCommandsTest, EveryCommandMakesItsRequestAndReply) {
  // N marks the working file's number; the kFile branch splits the pattern at N into stem and
  // extension.
  const std::string jpg = "发送图片N.jpg";
  // The sender's avatar request with nk=123456, the bound number; most composed-avatar cases fetch
  // it.
  const std::string avatar = "/g?b=qq&nk=123456&s=140";
  // Field order follows Case: message, fetches, notices, reply, route, picture, highest,
  // file_bytes. The emote rows show which digits aim: 654321 and 123456789 are used as given,
  // while 吃1234, 吃饭了 and 赞1234567 fall back to the sender 123456. 牵1234 only gets the usage reply
  // with no picture.
  const Case cases[] = {
      // Random pictures: the host fetches the address.
      {"动漫图片", {}, {}, "动漫图片来咯！", Route::kAddress, "BASE/api/tu/ercy1.php"},
      {"电脑壁纸",
       {},
       {},
       "电脑壁纸来咯！",
       Route::kAddress,
       "BASE/api/gzl_ACG.php?type=image&form=pc"},
      {"原神壁纸",
       {},
       {},
       "原神图片来咯！",
       Route::kAddress,
       "BASE/api/gzl_ACG.php?type=image&form=原神"},
      {"ai壁纸",
       {},
       {},
       "ai图片来咯！",
       Route::kAddress,
       "BASE/api/gzl_ACG.php?type=image&form=ai"},
      {"动漫头像",
       {},
       {},
       "动漫头像来咯！",
       Route::kAddress,
       "BASE/api/gzl_ACG.php?type=image&form=头像"},
      {"风景图片",
       {},
       {},
       "风景图片来咯！",
       Route::kAddress,
       "BASE/api/gzl_ACG.php?type=image&form=风景"},
      {"随机头像",
       {},
       {},
       "随机头像来咯！",
       Route::kAddress,
       "BASE/api/sjtx2.php?type=image&from=随机头像"},
      {"男生头像",
       {},
       {},
       "男生头像来咯！",
       Route::kAddress,
       "BASE/api/sjtx2.php?type=image&from=男生头像"},
      {"女生头像",
       {},
       {},
       "女生头像来咯！",
       Route::kAddress,
       "BASE/api/sjtx2.php?type=image&from=女生头像"},
      {"情侣头像",
       {},
       {},
       "情侣头像来咯！",
       Route::kAddress,
       "BASE/api/sjtx2.php?type=image&from=情侣"},
      {"三坑图片", {}, {}, "三坑图片来咯！", Route::kAddress, "BASE/api/beautifulgirl/?type=image"},
      // Random pictures downloaded first.
      {"jk图片",
       {{"/api/jk.php", Facility::kPlainGet}},
       {},
       "客官你的jk来咯！",
       Route::kFile,
       jpg,
       300,
       "JK"},
      {"cos图片",
       {{"/api/yscos.php", Facility::kPlainGet}},
       {},
       "客官你的cos来咯！",
       Route::kFile,
       jpg,
       300,
       "COS"},
      {"白丝图片",
       {{"/api/baisi?return=302", Facility::kPlainGet}, {"/pic/white.jpg", Facility::kPlainGet}},
       {},
       "客官你的白丝来咯！",
       Route::kFile,
       jpg,
       300,
       "WHITE"},
      {"黑丝图片",
       {{"/api/heisi?return=302", Facility::kPlainGet}, {"/pic/black.jpg", Facility::kPlainGet}},
       {},
       "客官你的黑丝来咯！",
       Route::kFile,
       jpg,
       300,
       "BLACK"},
      {"帅哥图片",
       {{"/API/boy/api.php", Facility::kPlainGet}},
       {},
       "客官你的帅哥来咯！",
       Route::kFile,
       jpg,
       300,
       "BOY"},
      {"腿控图片",
       {{"/API/meizi/api.php", Facility::kInet}},
       {},
       "客官你的腿控来咯！",
       Route::kFile,
       jpg,
       300,
       "LEGS"},
      {"手绘图片",
       {{"/API/v1/shouhui/api.php", Facility::kPlainGet}},
       {},
       "客官你的手绘来咯！",
       Route::kFile,
       jpg,
       300,
       "DRAWN"},
      {"美女图片",
       {{"/api/meinvpic", Facility::kWeb}, {"/pic/beauty.jpg", Facility::kPlainGet}},
       {},
       "客官你的美女来咯！",
       Route::kFile,
       jpg,
       300,
       "BEAUTY"},
      {"买家秀",
       {{"/api/taobao/img.php", Facility::kWeb}},
       {},
       "客官你的买家秀来咯！",
       Route::kAddress,
       "http://img.example/show.jpg"},
      // The sender's avatar effects.
      {"我的头像",
       {{avatar, Facility::kPlainGet}},
       {},
       "客官你的头像如上！",
       Route::kFile,
       jpg,
       300,
       "AVATAR"},
      {"素描头像",
       {{"/api/avath/xian?qq=123456", Facility::kPlainGet}},
       {"正在制作素描头像请稍等..."},
       "客官你的素描头像来咯！",
       Route::kFile,
       jpg,
       300,
       "SKETCH"},
      {"油画头像",
       {{"/api/avath/painting?qq=123456", Facility::kPlainGet}},
       {},
       "客官你的油画头像来咯！",
       Route::kFile,
       jpg,
       300,
       "OIL"},
      {"随机头像框",
       {{"/API/head/api.php?QQ=123456", Facility::kPlainGet}},
       {},
       "客官你的头像框来咯！",
       Route::kFile,
       jpg,
       300,
       "FRAME"},
      {"重影头像",
       {{"/wz/tmtx.php?q=123456", Facility::kPlainGet}},
       {},
       "客官你的重影头像来咯！",
       Route::kFile,
       "发送图片N.png",
       50,
       "GHOST"},
      {"个性资料卡",
       {{"/API/QQMemberInfo/?uin=123456", Facility::kWeb}},
       {},
       "你的个性资料卡来咯！",
       Route::kAddress,
       "BASE/api/qq/qqcard_N.php?qq=123456&qid=9536955&name=小明"},
      // Emotes aimed by the digits of the message.
      {"吃", {}, {}, "表情来咯", Route::kAddress, "BASE/api/qq/face_bite.php?qq=123456"},
      {"吃654321", {}, {}, "表情来咯", Route::kAddress, "BASE/api/qq/face_bite.php?qq=654321"},
      {"吃1234", {}, {}, "表情来咯", Route::kAddress, "BASE/api/qq/face_bite.php?qq=123456"},
      {"吃饭了", {}, {}, "表情来咯", Route::kAddress, "BASE/api/qq/face_bite.php?qq=123456"},
      {"捣654321", {}, {}, "表情来咯", Route::kAddress, "BASE/API/Face_Pound?QQ=654321"},
      {"咬654321", {}, {}, "表情来咯", Route::kAddress, "BASE/API/Face_Suck/?QQ=654321"},
      {"摸654321", {}, {}, "表情来咯", Route::kAddress, "BASE/API/Face_Petpet?QQ=654321"},
      {"冰淇淋654321", {}, {}, "表情来咯", Route::kAddress, "BASE/API/IceCream/654321"},
      {"亲爱的", {}, {}, "表情来咯", Route::kAddress, "BASE/api/kiss?qq=123456"},
      {"牵654321",
       {},
       {},
       "表情来咯",
       Route::kAddress,
       "BASE/api/qqbqb/qian/qian.php?qq1=123456&qq2=654321"},
      {"牵1234", {}, {}, "请加上被牵人QQ\r\n例如：牵123456"},
      // Search.
      {"搜图", {}, {}, "请发送搜图＋内容！"},
      {"搜表情", {}, {}, "请发送搜图＋内容！"},
      {"搜图猫",
       {{"/api/img/360?msg=%E7%8C%AB", Facility::kWeb}},
       {},
       "图片搜索完成！",
       Route::kAddress,
       "http://img.example/cat.jpg"},
      {"搜表情猫",
       {{"/api/bbq_ss.php?count=2&msg=%E7%8C%AB", Facility::kWeb}},
       {},
       "表情搜索完成！",
       Route::kAddress,
       "http://img.example/e1.gif"},
      // Composed avatars (the avatar bytes here are no picture: the template alone is drawn).
      {"好运头像", {{avatar, Facility::kInet}}, {}, "好运头像制作完成！", Route::kFile, jpg, 300},
      {"国庆头像", {{avatar, Facility::kInet}}, {}, "国庆头像制作完成！", Route::kFile, jpg, 300},
      {"新年头像", {{avatar, Facility::kInet}}, {}, "新年头像制作完成！", Route::kFile, jpg, 300},
      {"赞", {{avatar, Facility::kInet}}, {}, "表情图制作完成！", Route::kFile, jpg, 300},
      {"赞123456789",
       {{"/g?b=qq&nk=123456789&s=140", Facility::kInet}},
       {},
       "表情图制作完成！",
       Route::kFile,
       jpg,
       300},
      {"赞1234567", {{avatar, Facility::kInet}}, {}, "表情图制作完成！", Route::kFile, jpg, 300},
      {"单身狗<@!654321>",
       {{"/g?b=qq&nk=654321&s=140", Facility::kInet}},
       {},
       "表情图制作完成！",
       Route::kFile,
       jpg,
       300},
      {"咸鱼", {{avatar, Facility::kInet}}, {}, "表情图制作完成！", Route::kFile, jpg, 300},
      {"咸鱼<@!654321>",
       {{avatar, Facility::kInet}, {"/g?b=qq&nk=654321&s=140", Facility::kInet}},
       {},
       "表情图制作完成！",
       Route::kFile,
       jpg,
       300},
  };

  for (const Case& c : cases) {
    // Labels every failure with the case's message, converted by Utf8.
    SCOPED_TRACE(Utf8(c.message));
    Host().GroupMessage("g1", "s1", c.message);
    const auto requests = TakeRequests();
    std::vector<sim::Request> sends;
    // Only code-34 requests are compared; any other host request a command makes is ignored here.
    for (const auto& r : requests)
      if (r.code == 34) sends.push_back(r);
    // One send per notice plus the reply. ASSERT returns from the whole test body, so one failing
    // case leaves the later cases unchecked.
    ASSERT_EQ(sends.size(), c.notices.size() + 1);
    for (std::size_t i = 0; i < c.notices.size(); ++i)
      EXPECT_EQ(sends[i].text, SendRequest(sends[i], c.notices[i], ""));
    // The reply is always the last send, after any notices.
    const sim::Request& reply = sends.back();
    // fields[4] is the picture field read in both routes below.
    ASSERT_GE(reply.fields.size(), 8u);
    std::string picture;
    switch (c.route) {
      case Route::kNone:
        break;
      case Route::kAddress: {
        picture = Base(c.picture);
        // _N. marks the profile card's number, picked at run time. The digits are read from the
        // actual picture field at the same offset and put in place of N. Example: actual
        // …qqcard_7.php… gives k = 7; for k = 10 the single N becomes 10, which still matches.
        const auto n = picture.find("_N.");
        if (n != std::string::npos) {  // the profile card's random number 1..10
          const int k = std::atoi(reply.fields[4].c_str() + n + 1);
          EXPECT_TRUE(k >= 1 && k <= 10) << k;
          picture.replace(n + 1, 1, std::to_string(k));
        }
        break;
      }
      case Route::kFile: {
        // The working file must lie in the 图片处理发送 folder under the data directory; the path is
        // compared in GBK, the encoding the reply carries.
        const std::string sep(1, platform::kPathSeparator);
        const std::string folder =
            platform::Utf8ToGbk(DataDir().string()) + sep + "图片处理发送" + sep;
        const std::string sent = reply.fields[4];
        ASSERT_EQ(sent.rfind(folder, 0), 0u) << Utf8(sent);
        // Example: "发送图片N.jpg" splits into the stem 发送图片 and the extension .jpg.
        const std::string stem = c.picture.substr(0, c.picture.find('N'));
        const std::string ext = c.picture.substr(c.picture.find('N') + 1);
        const std::string name = sent.substr(folder.size());
        ASSERT_EQ(name.rfind(stem, 0), 0u) << Utf8(name);
        // Requires at least one character between stem and extension, so there is a number to
        // parse.
        ASSERT_GT(name.size(), stem.size() + ext.size());
        ASSERT_EQ(name.substr(name.size() - ext.size()), ext) << Utf8(name);
        // atoi reads the leading digits after the stem; rebuilding the name on the next lines
        // rejects leading zeros or extra characters, so 发送图片017.jpg parses as 17 but fails the
        // comparison.
        const int n = std::atoi(name.c_str() + stem.size());
        // highest is 300 for the .jpg names and 50 for the .png one.
        EXPECT_TRUE(n >= 1 && n <= c.highest) << n;
        EXPECT_EQ(name, stem + std::to_string(n) + ext);
        const std::string bytes = ReadFileBytes(PathFromGbk(sent));
        // Downloaded pictures must hold exactly the served marker. Composed avatars leave
        // file_bytes empty and are only checked for the JPEG start bytes FF D8.
        if (!c.file_bytes.empty()) {
          EXPECT_EQ(bytes, c.file_bytes);
        } else {
          EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8") << "a JPEG";
        }
        // Once its name and contents pass, the actual path becomes the expected picture field.
        picture = sent;
        break;
      }
    }
    EXPECT_EQ(reply.text, SendRequest(reply, c.reply, picture));

    // Fetches drains the recorded requests, so each case starts with none.
    const auto fetches = Fetches();
    ASSERT_EQ(fetches.size(), c.fetches.size());
    for (std::size_t i = 0; i < fetches.size(); ++i) {
      const RecordedRequest& r = fetches[i];
      EXPECT_EQ(r.method, "GET");
      EXPECT_EQ(r.target, c.fetches[i].target);
      switch (c.fetches[i].facility) {
        case Facility::kPlainGet:
          EXPECT_EQ(r.version, "HTTP/1.0");
          EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
          EXPECT_FALSE(r.HasHeader("Referer"));
          break;
        case Facility::kInet:
        case Facility::kWeb:
          EXPECT_EQ(r.version, "HTTP/1.1");
          EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
          // The fake service's HTTP library hands the Referer over percent-decoded.
          EXPECT_EQ(r.Header("Referer").rfind(web_.Url(r.Path()), 0), 0u) << r.Header("Referer");
          EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
          break;
      }
    }
  }
}

// 随机头像框 must answer only as the frame command and 随机头像 only as the random avatar. 我的头像 followed by
// extra text matches no command, so nothing is sent.
TEST_F(PictureCommandsTest, SimilarWordsTriggerOnlyTheirOwnCommand) {
  Host().GroupMessage("g1", "s1", "随机头像框");
  EXPECT_EQ(SentTexts(TakeRequests()), std::vector<std::string>{"客官你的头像框来咯！"});
  Host().GroupMessage("g1", "s1", "随机头像");
  EXPECT_EQ(SentTexts(TakeRequests()), std::vector<std::string>{"随机头像来咯！"});
  Host().GroupMessage("g1", "s1", "我的头像呢");
  EXPECT_TRUE(SentTexts(TakeRequests()).empty());
}

// The host is told to answer the next code-34 request with invalid file_info. The plugin must then
// send a second text, the failure notice, with that answer after msg：.
TEST_F(PictureCommandsTest, ARefusedPictureGetsTheFailureNotice) {
  const std::string notice =
      "[uc=\\u274c]本次机器人发送文字/图片消息失败！\r\n[uc=\\ud83d\\udcac]msg：invalid file_info";
  // By address, and by file from a service that answers with an error page.
  web_.AnswerText("/api/jk.php", "<html>busy</html>", 503);
  // One command each for the address route, the downloaded file route and the composed avatar
  // route.
  for (const char* command : {"动漫图片", "jk图片", "好运头像"}) {
    SCOPED_TRACE(Utf8(command));
    Host().QueueAnswer(34, "invalid file_info");
    Host().GroupMessage("g1", "s1", command);
    const auto sent = SentTexts(TakeRequests());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], notice);
  }
}

// A 404 code, a non-JSON page, and a code 201 with an empty data array each give only the
// not-found text, with no picture in any send.
TEST_F(PictureCommandsTest, SearchWithoutAResultSaysSo) {
  struct Answer {
    const char* message;
    const char* body;
    const char* reply;
  };
  const Answer cases[] = {
      {"搜图猫", R"({"code":404})", "未找到这张图，请换个关键词再试！"},
      {"搜图猫", "<html>down</html>", "未找到这张图，请换个关键词再试！"},
      {"搜表情猫", R"({"code":"201","data":[]})", "未找到这个表情，请换个关键词再试！"},
  };
  for (const Answer& c : cases) {
    // Both search paths get the same body, so each case needs to set only one.
    web_.AnswerText("/api/img/360", c.body);
    web_.AnswerText("/api/bbq_ss.php", c.body);
    Host().GroupMessage("g1", "s1", c.message);
    const auto requests = TakeRequests();
    EXPECT_EQ(SentTexts(requests), std::vector<std::string>{c.reply}) << c.body;
    for (const auto& r : requests)
      if (r.code == 34) {
        EXPECT_EQ(r.fields[4], "");
      }
  }
}

TEST_F(PictureCommandsTest, UnconfiguredServicesFailWithTheFeaturesOwnReplies) {
  // No address for any service but those with a default, which stay on a closed local port.
  PointServicesAt("");
  // Services with a default address are sent to port 1 on the loopback, which refuses the
  // connection.
  SetIni("机器设置.ini", "接口地址", "网络时间", "http://127.0.0.1:1");
  SetIni("机器设置.ini", "接口地址", "QQ头像", "http://127.0.0.1:1");
  Host().GroupMessage("g1", "s1", "搜图猫");
  EXPECT_EQ(SentTexts(TakeRequests()),
            std::vector<std::string>{"未找到这张图，请换个关键词再试！"});
  Host().GroupMessage("g1", "s1", "jk图片");
  const auto requests = TakeRequests();
  ASSERT_EQ(SentTexts(requests).size(), 1u);
  // The one send still names a working file, but the failed download leaves it empty.
  for (const auto& r : requests)
    if (r.code == 34) {
      EXPECT_EQ(ReadFileBytes(PathFromGbk(r.fields[4])), "") << "an empty download";
    }
}

// Every command that hands the host a web address: with its service unconfigured it sends the
// picture failure notice, never its success text without the picture.
TEST_F(PictureCommandsTest, UnconfiguredAddressRouteCommandsFailWithoutAPicture) {
  PointServicesAt("");
  SetIni("机器设置.ini", "接口地址", "网络时间", "http://127.0.0.1:1");
  SetIni("机器设置.ini", "接口地址", "QQ头像", "http://127.0.0.1:1");
  // This is the plugin's own notice ending in 未取得图片地址, not an answer queued on the host.
  const std::string failure =
      "[uc=\\u274c]本次机器人发送文字/图片消息失败！\r\n[uc=\\ud83d\\udcac]msg：未取得图片地址";
  // Every address-route command gets the failure notice, except the two searches, which keep their
  // not-found replies.
  const std::pair<const char*, std::string> cases[] = {
      {"动漫图片", failure},
      {"电脑壁纸", failure},
      {"原神壁纸", failure},
      {"ai壁纸", failure},
      {"动漫头像", failure},
      {"风景图片", failure},
      {"随机头像", failure},
      {"男生头像", failure},
      {"女生头像", failure},
      {"情侣头像", failure},
      {"三坑图片", failure},
      {"买家秀", failure},
      {"个性资料卡", failure},
      {"吃654321", failure},
      {"捣654321", failure},
      {"咬654321", failure},
      {"摸654321", failure},
      {"冰淇淋654321", failure},
      {"亲654321", failure},
      {"牵654321", failure},
      {"今日新闻", failure},
      {"举牌你好", failure},
      {"搜图猫", "未找到这张图，请换个关键词再试！"},
      {"搜表情猫", "未找到这个表情，请换个关键词再试！"},
  };
  for (const auto& [command, reply] : cases) {
    Host().GroupMessage("g1", "s1", command);
    const auto requests = TakeRequests();
    EXPECT_EQ(SentTexts(requests), std::vector<std::string>{reply}) << Utf8(command);
    // No send may carry a picture.
    for (const auto& r : requests)
      if (r.code == 34) {
        EXPECT_EQ(r.fields[4], "") << Utf8(command);
      }
  }
}

// The services answer with a file: URL and a Windows path. 买家秀 must send the failure notice and
// 搜图猫 the not-found text, and neither passes the path on.
TEST_F(PictureCommandsTest, AServiceCannotMakeTheHostSendALocalFile) {
  Json("/api/taobao/img.php", R"({"imgurl":"file:///etc/passwd"})");
  Json("/api/img/360", R"({"code":200,"data":{"url":"C:\\Windows\\win.ini"}})");
  const std::pair<const char*, const char*> cases[] = {
      {"买家秀",
       "[uc=\\u274c]本次机器人发送文字/图片消息失败！\r\n[uc=\\ud83d\\udcac]msg：未取得图片地址"},
      {"搜图猫", "未找到这张图，请换个关键词再试！"},
  };
  for (const auto& [command, reply] : cases) {
    Host().GroupMessage("g1", "s1", command);
    const auto requests = TakeRequests();
    EXPECT_EQ(SentTexts(requests), std::vector<std::string>{reply}) << Utf8(command);
    for (const auto& r : requests) {
      if (r.code == 34) {
        EXPECT_EQ(r.fields[4], "") << Utf8(command);
      }
    }
  }
}

TEST_F(PictureCommandsTest, AnEmoteThatCannotBeSavedIsReported) {
  // Every working picture name is taken by a folder: nothing can be written.
  const auto folder = DataDir() / PathFromGbk("图片处理发送");
  // 300 matches the highest working number for .jpg names, so every name the plugin can pick is a
  // folder.
  for (int n = 1; n <= 300; ++n)
    std::filesystem::create_directories(folder /
                                        PathFromGbk("发送图片" + std::to_string(n) + ".jpg"));
  // Bare commands without a target, so each aims at the sender's own avatar.
  for (const char* command : {"赞", "单身狗", "咸鱼", "好运头像", "国庆头像", "新年头像"}) {
    Host().GroupMessage("g1", "s1", command);
    const auto requests = TakeRequests();
    EXPECT_EQ(SentTexts(requests),
              std::vector<std::string>{
                  "本次表情制作遇到未知问题，请重新制作。如一直制作失败请联系开发者：1000000001"})
        << Utf8(command);
    for (const auto& r : requests)
      if (r.code == 34) {
        EXPECT_EQ(r.fields[4], "");
      }
  }
}

}  // namespace
}  // namespace razi::test
