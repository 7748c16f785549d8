// The drawing command and the chat answer through the exports against the fake web service:
// submit, the 5-second wait (recorded, not waited), the poll, the download and the replies; the
// busy-server path; the settings without which no request is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "web_content_fixture.h"

namespace razi::test {
namespace {

// Both drawing requests, the submit and the poll, must carry exactly this User-Agent.
constexpr const char* kIphone =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_3_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
    "Gecko) Version/17.3.1 Mobile/15E148 Safari/604.1";
// The poll passes this value through unchanged as its Cookie header, while the submit carries no
// cookie at all. Even so, an empty setting stops the command before the submit (see the last
// drawing test).
constexpr const char* kCookies = "H_WISE_SIDS=1; BAIDUID=2";
// The submit answer: its taskid, token and timestamp come back as the poll's query,
// taskid=12345&token=tok123&timestamp=1700000000.
constexpr const char* kSubmitted =
    R"({"data":{"status":0,"taskid":12345,"descList":[]},"timestamp":"1700000000",)"
    R"("token":"tok123","taskStrategyData":{}})";

class AiDrawingTest : public WebContentTest {
 protected:
  void SetUp() override {
    WebContentTest::SetUp();
    // The sample description is not the prompt: it fills aigcQuery and word in the Referer (see
    // Referer()).
    SetIni("机器设置.ini", "AI绘画", "示例描述", "一只猫");
    // The lid must reappear as lid=1234567890123456789 in the Referer of both requests.
    SetIni("机器设置.ini", "AI绘画", "lid", "1234567890123456789");
    SetIni("机器设置.ini", "AI绘画", "Cookie", kCookies);
    Json("/sf/vsearch/image/aigc/generate", kSubmitted);
    Json("/sf/vsearch/image/aigc/query",
         R"({"picArr":[{"src":")" + web_.Url("/pic/1.jpg?a=1\\u0026b=2\\U0026c=3") +
             R"(","wmkSrc":"w1"},{"src":")" + web_.Url("/pic/2.jpg") + R"(","wmkSrc":"w2"}]})");
    // Only the first picture is served, and its body DRAWN becomes the reply's picture.
    web_.AnswerText("/pic/1.jpg", "DRAWN");
  }

  // The task label of the submitted notice: 5 lower-case letters and 5 odd digits.
  static std::string LabelOf(const std::string& notice) {
    const std::string head = "任务ID：";
    // A malformed notice yields a marker string instead of failing here, so the mismatch shows in
    // the later equality checks. Sizes are in bytes; the ten label characters are ASCII, one byte
    // each.
    if (notice.rfind(head, 0) != 0 || notice.size() < head.size() + 10) return "<no label>";
    const std::string label = notice.substr(head.size(), 10);
    for (int i = 0; i < 5; ++i)
      if (label[i] < 'a' || label[i] > 'z') return "<bad label " + label + ">";
    for (int i = 5; i < 10; ++i)
      if (std::string("13579").find(label[i]) == std::string::npos)
        return "<bad label " + label + ">";
    return label;
  }
  // The first message sent, holding the task label the plugin made up.
  static std::string Notice(const std::string& label) {
    return "任务ID：" + label + "\r\n绘画任务提交成功！\r\n预计耗时5-10s";
  }
  // The failure text starts with 绘画任务ID, unlike the notice, and repeats the same label.
  static std::string Failure(const std::string& label) {
    return "绘画任务ID：" + label + "\r\n绘画失败，服务器繁忙。要不客官你换一个绘画内容试试！";
  }
  // Rebuilds the Referer that both requests must carry, from the sample description and lid set in
  // SetUp.
  std::string Referer() const {
    // The fake service hands the Referer over percent-decoded (UTF-8).
    return web_.Url("/sf/vsearch/image/front/wise/aigc") + "?atn=aigc&fr=alawise&imgcontent=" +
           platform::GbkToUtf8(R"({"isGenerate":1,"aigcQuery":"一只猫"})") +
           "&isImmersive=1&lid=1234567890123456789&pd=image_scene&sa=searchpromo_aidraw_topbanner"
           "&tn=vsearch&top={\"sfhs\":1}&word=" +
           platform::GbkToUtf8("一只猫");
  }
};

TEST_F(AiDrawingTest, SubmitPollDownloadAndReply) {
  // The prompt comes from the text as it arrived: spaces and slashes kept, 绘画 and line breaks
  // removed.
  Host().GroupMessage("g1", "s1", "绘画 一只/猫\r\n绘画");
  // Takes and clears the host calls recorded so far, so each test sees only its own command's
  // calls.
  const auto requests = TakeRequests();
  const auto sent = SentTexts(requests);
  // Exactly two texts are expected: the submit notice, then the picture reply.
  ASSERT_EQ(sent.size(), 2u);
  // The label differs from run to run, so it is read back from the notice and reused in every
  // expected text.
  const std::string label = LabelOf(sent[0]);
  const std::string head = "任务ID：" + label + "\r\n耗时：";
  const std::string tail = "\r\n客官你的绘画来咯！";
  ASSERT_EQ(sent[1].rfind(head, 0), 0u) << Utf8(sent[1]);
  ASSERT_GT(sent[1].size(), head.size() + tail.size());
  // The elapsed time varies from run to run; it is whatever lies between the fixed head and tail.
  const std::string elapsed =
      sent[1].substr(head.size(), sent[1].size() - head.size() - tail.size());
  // The literals are GBK (Referer() converts them with GbkToUtf8), so 毫秒 is its last four bytes,
  // two characters of two bytes each.
  EXPECT_EQ(elapsed.substr(elapsed.size() - 4), "毫秒") << Utf8(elapsed);
  ExpectCalls(requests, {Say("g1", Notice(label)),
                         Say("g1", head + elapsed + tail, "@picture:DRAWN")});
  // The recorded wait: 5000 ms, taken once between the submit and the poll.
  EXPECT_EQ(waits_, std::vector<std::int64_t>{5000});

  const auto fetches = Fetches();
  // Exactly three fetches: the submit, one poll and one download.
  ASSERT_EQ(fetches.size(), 3u);
  const RecordedRequest& submit = fetches[0];
  EXPECT_EQ(submit.method, "POST");
  EXPECT_EQ(submit.target, "/sf/vsearch/image/aigc/generate");
  // The prompt " 一只/猫": its leading space becomes +, the slash %2F and every other byte is
  // percent-encoded. Width and height are always 512.
  EXPECT_EQ(submit.body,
            "query=+%E4%B8%80%E5%8F%AA%2F%E7%8C%AB&querycate=5&width=512&height=512"
            "&modelParameter%5Bquality%5D=0&modelParameter%5Bid%5D=0");
  const std::pair<const char*, std::string> submit_headers[] = {
      {"Accept", "application/json, text/plain, */*"},
      {"Sec-Fetch-Site", "same-origin"},
      {"Accept-Language", "zh-CN,zh-Hans;q=0.9"},
      {"Sec-Fetch-Mode", "cors"},
      {"Origin", web_.BaseUrl()},
      {"User-Agent", kIphone},
      {"Referer", Referer()},
      {"Sec-Fetch-Dest", "empty"},
      {"Content-Type", "application/x-www-form-urlencoded"},
      {"Accept-Encoding", "identity"},
      {"Cache-Control", "no-cache"},
  };
  // Each header is checked by name only; their order is not checked here.
  for (const auto& [name, value] : submit_headers) EXPECT_EQ(submit.Header(name), value) << name;
  // The submit never sends the cookie, although an empty Cookie setting still blocks it.
  EXPECT_FALSE(submit.HasHeader("Cookie"));

  const RecordedRequest& poll = fetches[1];
  EXPECT_EQ(poll.method, "GET");
  // The poll query is built from the taskid, token and timestamp of kSubmitted.
  EXPECT_EQ(poll.target,
            "/sf/vsearch/image/aigc/query?taskid=12345&token=tok123&timestamp=1700000000");
  const std::pair<const char*, std::string> poll_headers[] = {
      {"Sec-Fetch-Site", "same-origin"},
      {"Sec-Fetch-Mode", "cors"},
      {"Accept", "application/json, text/plain, */*"},
      {"User-Agent", kIphone},
      {"Referer", Referer()},
      {"Sec-Fetch-Dest", "empty"},
      {"Accept-Language", "zh-CN,zh-Hans;q=0.9"},
      {"Cookie", kCookies},
  };
  for (const auto& [name, value] : poll_headers) EXPECT_EQ(poll.Header(name), value) << name;

  // Only the first address is fetched; its first \u0026 escapes read as "&".
  EXPECT_EQ(fetches[2].target, "/pic/1.jpg?a=1&b=2&c=3");
  // The picture download is made over HTTP/1.0.
  EXPECT_EQ(fetches[2].version, "HTTP/1.0");
}

TEST_F(AiDrawingTest, ABusyServerGetsTheFailureReply) {
  // A poll answer without picArr, here status 1, ends in the failure reply and no download.
  Json("/sf/vsearch/image/aigc/query", R"({"status":1,"msg":"busy"})");
  Host().GroupMessage("g1", "s1", "绘画");
  const auto requests = TakeRequests();
  const auto sent = SentTexts(requests);
  ASSERT_EQ(sent.size(), 2u);
  const std::string label = LabelOf(sent[0]);
  ExpectCalls(requests, {Say("g1", Notice(label)), Say("g1", Failure(label))});
  const auto fetches = Fetches();
  // Two fetches only, the submit and the poll: nothing is downloaded.
  ASSERT_EQ(fetches.size(), 2u);
  // "绘画" alone submits an empty prompt.
  EXPECT_EQ(fetches[0].body.substr(0, 16), "query=&querycate");
  // The 5000 ms wait before the poll happens even though the poll then fails.
  EXPECT_EQ(waits_, std::vector<std::int64_t>{5000});
}

TEST_F(AiDrawingTest, NoVisitSettingsOrNoServiceMeansNoRequestAndTheFailureReply) {
  // With the Cookie setting empty, the notice is still sent first, then the failure, with no
  // request and no wait.
  SetIni("机器设置.ini", "AI绘画", "Cookie", "");
  Host().GroupMessage("g1", "s1", "绘画猫");
  auto requests = TakeRequests();
  std::string label = LabelOf(SentTexts(requests).at(0));
  ExpectCalls(requests, {Say("g1", Notice(label)), Say("g1", Failure(label))});
  EXPECT_TRUE(Fetches().empty());
  EXPECT_TRUE(waits_.empty());

  SetIni("机器设置.ini", "AI绘画", "Cookie", kCookies);
  // Nothing listens on port 1, so the request fails and the same two replies follow.
  PointServicesAt("http://127.0.0.1:1");
  Host().GroupMessage("g1", "s1", "绘画猫");
  requests = TakeRequests();
  label = LabelOf(SentTexts(requests).at(0));
  ExpectCalls(requests, {Say("g1", Notice(label)), Say("g1", Failure(label))});
}

TEST_F(AiDrawingTest, ARefusedPictureGetsTheTaskFailureText) {
  // Queued host answers are used in order by the next code-34 calls: first an empty answer, then
  // invalid file_info.
  Host().QueueAnswer(34, "");
  Host().QueueAnswer(34, "invalid file_info");
  Host().GroupMessage("g1", "s1", "绘画猫");
  const auto sent = SentTexts(TakeRequests());
  // The second queued answer brings a third text, the failure reply with the notice's label.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2], Failure(LabelOf(sent[0])));
}

class AiChatTest : public WebContentTest {
 protected:
  // Both credentials must be set, or no request is made (see the last chat test).
  void SetUp() override {
    WebContentTest::SetUp();
    SetIni("机器设置.ini", "AI聊天", "appid", "0123456789abcdef0123456789abcdef");
    SetIni("机器设置.ini", "AI聊天", "userid", "fedcba9876543210fedcba9876543210");
  }
  // The bot request expected for a spoken text that is already percent-encoded.
  static std::string Asked(const std::string& spoken) {
    return "/bot?appid=0123456789abcdef0123456789abcdef&userid=fedcba9876543210fedcba9876543210"
           "&spoken=" +
           spoken;
  }
};

TEST_F(AiChatTest, AnswersAndTheirCleanUps) {
  struct Case {
    std::string message;
    // A 500 status still leads to a reply built from the body (the last case).
    std::string answer;  // UTF-8 body; empty: no request expected
    std::string reply;
    int status = 200;
  };
  // Stars are removed from everywhere in the message: *你*好 asks for 你好. In the answer, {br}
  // becomes CR LF and 小思 becomes 小酷. The slu error text is replaced by the prompt, and an answer
  // without text, or a body that is not JSON, gives an empty reply.
  const Case cases[] = {
      {"*", "", "请发送聊天内容！\r\n例如：下午好"},
      {"***", "", "请发送聊天内容！\r\n例如：下午好"},
      {"*你好", R"({"data":{"info":{"text":"小思在{br}这里"}}})", "小酷在\r\n这里"},
      {"*你*好", R"({"data":{"info":{"text":"slu处理出错！"}}})", "请发送聊天内容！"},
      {"*你好", R"({"data":{}})", ""},
      {"*你好", "<html>oops</html>", ""},
      {"*你好", R"({"data":{"info":{"text":"忙"}}})", "忙", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.message));
    Json("/bot", platform::GbkToUtf8(c.answer), c.status);
    Run(c.message,
        c.answer.empty() ? std::vector<Fetch>{}
                         : std::vector<Fetch>{{Asked("%E4%BD%A0%E5%A5%BD"), Facility::kWeb}},
        {Say("g1", c.reply)});
  }
}

TEST_F(AiChatTest, WithoutCredentialsOrServiceTheAnswerIsEmpty) {
  // Without a userid there is no request, but an empty reply is still sent.
  SetIni("机器设置.ini", "AI聊天", "userid", "");
  Run("*你好", {}, {Say("g1", "")});
  SetIni("机器设置.ini", "AI聊天", "userid", "fedcba9876543210fedcba9876543210");
  PointServicesAt("http://127.0.0.1:1");
  Run("*你好", {}, {Say("g1", "")});
}

}  // namespace
}  // namespace razi::test
