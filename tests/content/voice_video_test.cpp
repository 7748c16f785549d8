// The voice and video commands through the exports against the fake web service: the notice,
// the requests, the working file and the voice, video and card requests to the host, byte for
// byte; then the failure texts when the host refuses a clip or a service fails.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "web_content_fixture.h"

namespace razi::test {
namespace {

// Sent before every voice upload; every successful voice case expects it as its first call.
constexpr const char* kVoiceNotice = "语音正在上传中，请耐心等待...";
// Sent before every video upload.
constexpr const char* kVideoNotice = "视频正在上传中，请耐心等待...";

// The @voice: marker makes ExpectCalls treat the field as a working file in 语音处理发送 and compare its
// contents with bytes. The @video: marker does the same with 视频处理发送.
HostCall Voice(const std::string& bytes) { return {36, {"g1", "@voice:" + bytes}}; }
HostCall Video(const std::string& bytes) { return {35, {"g1", "@video:" + bytes}}; }

// One message, the web requests it must make in order, and every host send request it must produce
// in order.
struct Case {
  std::string message;
  std::vector<Fetch> fetches;
  std::vector<HostCall> calls;
};

class VoiceVideoTest : public WebContentTest {
 protected:
  // Clip bodies are the markers VOICE and VIDEO, which the expected working files must hold. Each
  // JSON source names /clip/a.mp3 on the fake service, so a second fetch follows.
  void SetUp() override {
    WebContentTest::SetUp();
    for (const char* path : {"/api/voice/", "/api/changya.php", "/clip/a.mp3"})
      web_.AnswerText(path, "VOICE");
    Json("/api/greentea/", R"({"audiopath":")" + web_.Url("/clip/a.mp3") + R"("})");
    Json("/api/yujie/", R"({"audiopath":")" + web_.Url("/clip/a.mp3") + R"("})");
    Json("/api/duiren/", R"({"audiopath":")" + web_.Url("/clip/a.mp3") + R"("})");
    // The body is written as GBK and converted; the song card expects 歌手->周杰伦.
    Json("/api/wangyi.php", platform::GbkToUtf8(R"({"data":{"name":"周杰伦","cover":")" +
                                                web_.Url("/c.jpg") + R"(","src":")" +
                                                web_.Url("/clip/a.mp3") + R"("}})"));
    for (const char* path : {"/api/zzxjj.php", "/api/manzhan.php", "/api/baisis.php",
                             "/api/heisis.php", "/api/pcfjsp.php", "/api/nvda.php",
                             "/api/mmx.php", "/api/ks_fc.php", "/clip/v.mp4"})
      web_.AnswerText(path, "VIDEO");
    web_.AnswerText("/API/weishi/api.php", R"({"url":")" + web_.Url("/clip/v.mp4") + R"("})");
  }
};

TEST_F(VoiceVideoTest, EveryVoiceCommandSendsItsClip) {
  const std::string clip = "/clip/a.mp3";
  const Case cases[] = {
      {"发送语音你好",
       {{"/api/voice/?text=%E4%BD%A0%E5%A5%BD"}},
       {Say("g1", kVoiceNotice), Voice("VOICE")}},
      {"发送语音", {{"/api/voice/?text="}}, {Say("g1", kVoiceNotice), Voice("VOICE")}},
      {"唱一首歌", {{"/api/changya.php?type=mp3"}}, {Say("g1", kVoiceNotice), Voice("VOICE")}},
      {"唱一首歌吧", {}, {}},
      {"绿茶语音",
       {{"/api/greentea/?type=mp3", Facility::kWeb}, {clip}},
       {Say("g1", kVoiceNotice), Voice("VOICE")}},
      {"御姐语音",
       {{"/api/yujie/?type=mp3", Facility::kWeb}, {clip}},
       {Say("g1", kVoiceNotice), Voice("VOICE")}},
      {"怼人语音",
       {{"/api/duiren/?type=mp3", Facility::kWeb}, {clip}},
       {Say("g1", kVoiceNotice), Voice("VOICE")}},
      {"点歌晴天",
       {{"/api/wangyi.php?msg=%E6%99%B4%E5%A4%A9&n=1", Facility::kWeb}, {clip}},
       {Say("g1", kVoiceNotice),
        {43,
         {"g1", "点击播放->", "歌名->晴天\r\n歌手->周杰伦", "用户点歌->晴天",
          "BASE/url?url=" + web_.Url("/c.jpg"), "BASE/url?url=" + web_.Url(clip)},
         false},
        Voice("VOICE")}},
  };
  for (const Case& c : cases) Run(c.message, c.fetches, c.calls);
}

// A src that is no address is not fetched: the notice is followed by the share failure text and no
// voice.
TEST_F(VoiceVideoTest, ASongWithoutAUsableSourceIsNotShared) {
  Json("/api/wangyi.php", R"({"data":{"name":"x","cover":"c","src":"123456789"}})");
  Run("点歌晴天", {{"/api/wangyi.php?msg=%E6%99%B4%E5%A4%A9&n=1", Facility::kWeb}},
      {Say("g1", kVoiceNotice), Say("g1", "歌曲分享失败！请稍后重试。")});
}

TEST_F(VoiceVideoTest, EveryVideoCommandSendsItsClip) {
  // Each command makes one fetch of its target. 小姐姐视频来一个 still maps to zzxjj despite its extra
  // text. 动态壁纸's target ends in a bare ?.
  const std::pair<const char*, const char*> direct[] = {
      {"小姐姐视频", "/api/zzxjj.php?type=video"}, {"漫展视频", "/api/manzhan.php?type=video"},
      {"白丝视频", "/api/baisis.php?type=video"},  {"黑丝视频", "/api/heisis.php?type=video"},
      {"动态壁纸", "/api/pcfjsp.php?"},            {"女大视频", "/api/nvda.php?type=video"},
      {"某明星", "/api/mmx.php?type=video"},       {"翻唱视频", "/api/ks_fc.php?type=video"},
      {"小姐姐视频来一个", "/api/zzxjj.php?type=video"},
  };
  for (const auto& [word, target] : direct)
    Run(word, {{target}}, {Say("g1", kVideoNotice), Video("VIDEO")});
  // Two fetches: the JSON source, then the clip address it names.
  Run("变装视频", {{"/API/weishi/api.php", Facility::kWeb}, {"/clip/v.mp4"}},
      {Say("g1", kVideoNotice), Video("VIDEO")});
}

TEST_F(VoiceVideoTest, ARefusedClipGetsTheFailureText) {
  struct Refusal {
    std::string message;
    int code;
    std::string answer;
    std::string notice;
    std::string text;
  };
  // Two answers per route; each answer must appear after msg： in that route's failure text.
  const Refusal cases[] = {
      {"唱一首歌", 36, "invalid file_info", kVoiceNotice, "本次机器人发送语音消息失败！"},
      {"唱一首歌", 36, "数据异常", kVoiceNotice, "本次机器人发送语音消息失败！"},
      {"漫展视频", 35, "invalid file_info", kVideoNotice, "本次机器人发送视频消息失败！"},
      {"漫展视频", 35, "数据异常", kVideoNotice, "本次机器人发送视频消息失败！"},
  };
  // The services answer an error page, which is written as the clip and refused by the host.
  web_.AnswerText("/api/changya.php", "<html>busy</html>", 503);
  // Both services answer with an error page, which is saved as the clip and then refused by the
  // host.
  web_.AnswerText("/api/manzhan.php", "<html>busy</html>", 503);
  for (const Refusal& c : cases) {
    SCOPED_TRACE(Utf8(c.answer));
    // The host answers the next request with this code using c.answer.
    Host().QueueAnswer(c.code, c.answer);
    Host().GroupMessage("g1", "s1", c.message);
    ExpectCalls(TakeRequests(),
                {Say("g1", c.notice),
                 {c.code, {"g1", std::string(c.code == 36 ? "@voice:" : "@video:") +
                                     "<html>busy</html>"}},
                 Say("g1", "[uc=\\u274c]" + c.text + "\r\n[uc=\\ud83d\\udcac]msg：" + c.answer)});
    // The fetches are drained unchecked, so the next case starts with none.
    Fetches();
  }
}

TEST_F(VoiceVideoTest, UnreachableOrGarbageServicesGiveEmptyClips) {
  // The JSON sources answer garbage: the empty address is not fetched, the clip is empty.
  web_.AnswerText("/api/greentea/", "<html>oops</html>");
  web_.AnswerText("/API/weishi/api.php", "<html>oops</html>");
  Run("绿茶语音", {{"/api/greentea/?type=mp3", Facility::kWeb}},
      {Say("g1", kVoiceNotice), Voice("")});
  Run("变装视频", {{"/API/weishi/api.php", Facility::kWeb}}, {Say("g1", kVideoNotice), Video("")});
  // Port 1 on the loopback refuses connections: nothing reaches the fake service, yet empty clips
  // are still sent and the song share reports its failure.
  PointServicesAt("http://127.0.0.1:1");
  Run("唱一首歌", {}, {Say("g1", kVoiceNotice), Voice("")});
  Run("某明星", {}, {Say("g1", kVideoNotice), Video("")});
  Run("点歌晴天", {}, {Say("g1", kVoiceNotice), Say("g1", "歌曲分享失败！请稍后重试。")});
}

}  // namespace
}  // namespace razi::test
