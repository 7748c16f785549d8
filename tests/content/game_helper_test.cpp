// The game-helper lookups through the exports against the fake web service: every command in
// both forms, the requests with the access key, the lists and the pictures; then the replies
// when the service fails or the access key is not set.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "web_content_fixture.h"

namespace razi::test {
namespace {

constexpr const char* kKey = "abcdefghij0123456789klmnop";
// The one reply for every failure of a list lookup, and for a missing access key.
constexpr const char* kTrouble = "接口出现了点问题呢，请联系开发者！";

class GameHelperTest : public WebContentTest {
 protected:
  void SetUp() override {
    WebContentTest::SetUp();
    SetIni("机器设置.ini", "光遇", "访问密钥", kKey);
    // The network clock: 2024-09-17 02:00 UTC is 10:00 in China.
    web_.AnswerDate("/", "Tue, 17 Sep 2024 02:00:00 GMT");
    // The list items are numbered in the reply in their order: 1.收集烛光, 2.冥想, 3.重温先祖.
    Json("/api/sky/gyrw", platform::GbkToUtf8(R"({"code":200,"rw":[{"text":"收集烛光"},)"
                                              R"({"text":"冥想"},{"text":"重温先祖"}]})"));
    // code is the string "200" here and is still accepted as success.
    Json("/api/sky/mf/mf", platform::GbkToUtf8(R"({"code":"200","magic":[{"text":"爱心"}]})"));
    Json("/api/sky/sc/gf/djs", platform::GbkToUtf8(R"({"code":200,"data":{"days":"30天"}})"));
    // Each picture endpoint answers PIC plus its own path, so a reply shows which path it sent.
    for (const char* path : {"/api/sky/sc/scrw", "/api/sky/mf/magic", "/api/sky/sc/hdrl",
                             "/api/sky/sc/scfk", "/api/sky/sc/scdl", "/api/sky/sc/scjl"})
      web_.AnswerText(path, std::string("PIC") + path);
  }
  // Every request carries the access key as a key query parameter.
  static std::string Keyed(const std::string& path) { return path + "?key=" + kKey; }
};

TEST_F(GameHelperTest, EveryCommandInBothForms) {
  struct Case {
    std::string word;
    std::vector<Fetch> fetches;
    std::vector<HostCall> calls;
  };
  const Case cases[] = {
      {"每日任务",
       {{Keyed("/api/sky/gyrw"), Facility::kWeb}, {Keyed("/api/sky/sc/scrw")}},
       {Say("g1",
            ">光遇每日任务<\r\n1.收集烛光\r\n2.冥想\r\n3.重温先祖\r\n更新时间：2024-9-17",
            "@picture:PIC/api/sky/sc/scrw")}},
      {"活动日历", {{Keyed("/api/sky/sc/hdrl")}},
       {Say("g1", ">光遇活动日历<", "@picture:PIC/api/sky/sc/hdrl")}},
      {"先祖复刻", {{Keyed("/api/sky/sc/scfk")}},
       {Say("g1", ">光遇先祖复刻<", "@picture:PIC/api/sky/sc/scfk")}},
      {"大蜡位置", {{Keyed("/api/sky/sc/scdl")}},
       {Say("g1", ">光遇大蜡位置<", "@picture:PIC/api/sky/sc/scdl")}},
      {"季蜡位置", {{Keyed("/api/sky/sc/scjl")}},
       {Say("g1", ">光遇季蜡位置<", "@picture:PIC/api/sky/sc/scjl")}},
      {"免费魔法",
       {{Keyed("/api/sky/mf/mf"), Facility::kWeb}, {Keyed("/api/sky/mf/magic")}},
       {Say("g1", ">光遇免费魔法<\r\n1.爱心\r\n更新时间：2024-9-17",
            "@picture:PIC/api/sky/mf/magic")}},
      {"季节剩余", {{Keyed("/api/sky/sc/gf/djs"), Facility::kWeb}},
       {Say("g1", ">光遇季节剩余倒计时<\r\n剩余时间：30天\r\n更新时间：2024-9-17")}},
  };
  // The same fetches and calls are expected with or without the 光遇 prefix. A trailing 呢 makes the
  // message match no command, so it gets no request and no reply.
  for (const Case& c : cases) {
    Run(c.word, c.fetches, c.calls);
    Run("光遇" + c.word, c.fetches, c.calls);
    Run(c.word + "呢", {}, {});
  }
}

TEST_F(GameHelperTest, AnEmptyListStillHasItsHeaderDateAndPicture) {
  // An empty rw list leaves no numbered lines, but the header, the date line and the picture
  // remain.
  Json("/api/sky/gyrw", R"({"code":200,"rw":[]})");
  Run("每日任务", {{Keyed("/api/sky/gyrw"), Facility::kWeb}, {Keyed("/api/sky/sc/scrw")}},
      {Say("g1", ">光遇每日任务<\r\n更新时间：2024-9-17", "@picture:PIC/api/sky/sc/scrw")});
}

TEST_F(GameHelperTest, FailingServiceOrNoKeyGetsTheTroubleReply) {
  const std::vector<std::string> json_paths = {"/api/sky/gyrw", "/api/sky/mf/mf",
                                               "/api/sky/sc/gf/djs"};
  enum class Way { kErrorStatus, kGarbage, kUnreachable, kNoKey };
  // The four ways run in this order and their setups pile up: garbage answers replace the error
  // statuses, and kNoKey must point the services back, or the unreachable address would hide the
  // missing key.
  for (Way way : {Way::kErrorStatus, Way::kGarbage, Way::kUnreachable, Way::kNoKey}) {
    SCOPED_TRACE(static_cast<int>(way));
    if (way == Way::kErrorStatus)
      for (const auto& p : json_paths) Json(p, R"({"code":500})", 500);
    if (way == Way::kGarbage)
      for (const auto& p : json_paths) web_.AnswerText(p, "<html>oops</html>");
    if (way == Way::kUnreachable) PointServicesAt("http://127.0.0.1:1");
    if (way == Way::kNoKey) {
      PointServicesAt(web_.BaseUrl());
      SetIni("机器设置.ini", "光遇", "访问密钥", "");
    }
    // Only the first two ways reach the service; when it is unreachable, or the key is empty, no
    // fetch is recorded.
    const bool reached = way == Way::kErrorStatus || way == Way::kGarbage;
    // Each JSON lookup makes one request and, failing, sends only kTrouble, without a picture.
    Run("每日任务", reached ? std::vector<Fetch>{{Keyed("/api/sky/gyrw"), Facility::kWeb}}
                            : std::vector<Fetch>{},
        {Say("g1", kTrouble)});
    Run("光遇免费魔法",
        reached ? std::vector<Fetch>{{Keyed("/api/sky/mf/mf"), Facility::kWeb}}
                : std::vector<Fetch>{},
        {Say("g1", kTrouble)});
    Run("季节剩余",
        reached ? std::vector<Fetch>{{Keyed("/api/sky/sc/gf/djs"), Facility::kWeb}}
                : std::vector<Fetch>{},
        {Say("g1", kTrouble)});
    if (!reached) {
      // A picture command sends what it got: an empty working file.
      Run("活动日历", {}, {Say("g1", ">光遇活动日历<", "@picture:")});
    }
  }
}

}  // namespace
}  // namespace razi::test
