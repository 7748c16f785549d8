/*
 * Shared fixture for the web content tests. SetUp points the services at the fake web service,
 * binds sender s1 to 123456 and marks the usage tip as already had. Json and Text install canned
 * answers. Run sends one group message, then checks the host requests with ExpectCalls and the web
 * requests with ExpectFetches, each in order. ExpectCalls rebuilds every expected send request
 * from a HostCall: it copies the fields the host filled in from the actual request, and it turns
 * BASE and the @picture:, @voice: and @video: markers into concrete values.
 */
#include "web_content_fixture.h"

#include <cstdlib>

#include "platform/platform.h"

namespace razi::test {

// Expected code-34 call: group, text and picture fields in that order.
HostCall Say(std::string group, std::string text, std::string picture) {
  return {34, {std::move(group), std::move(text), std::move(picture)}};
}

void WebContentTest::SetUp() {
  InProcessPluginTest::SetUp();
  PointServicesAt(web_.BaseUrl());
  Bind("s1", "123456");
  SetIni("用户使用提示.ini", "提示", "123456", "假");  // the one-time usage tip was had
}

// The status is set before serving, so a JSON body can also be served with an error status.
void WebContentTest::Json(const std::string& path, const std::string& utf8_body, int status) {
  FakeResponse r;
  r.status = status;
  r.body = utf8_body;
  r.content_type = "application/json";
  web_.Answer(path, r);
}

// The body is given in GBK and served converted to UTF-8.
void WebContentTest::Text(const std::string& path, const std::string& gbk_body, int status) {
  web_.AnswerText(path, platform::GbkToUtf8(gbk_body), status);
}

std::vector<RecordedRequest> WebContentTest::Fetches() { return web_.TakeFetches(); }

// Calls are checked before fetches; ExpectFetches drains the recorded web requests.
void WebContentTest::Run(const std::string& message, const std::vector<Fetch>& fetches,
                         const std::vector<HostCall>& calls) {
  SCOPED_TRACE(Utf8(message));
  Host().GroupMessage("g1", "s1", message);
  ExpectCalls(TakeRequests(), calls);
  ExpectFetches(fetches);
}

// Count and order must match exactly. kInet and kWinHttp are checked only for HTTP/1.1.
void WebContentTest::ExpectFetches(const std::vector<Fetch>& expected) {
  const auto fetches = Fetches();
  ASSERT_EQ(fetches.size(), expected.size());
  for (std::size_t i = 0; i < fetches.size(); ++i) {
    const RecordedRequest& r = fetches[i];
    SCOPED_TRACE(r.target);
    EXPECT_EQ(r.method, expected[i].method);
    EXPECT_EQ(r.target, expected[i].target);
    switch (expected[i].facility) {
      case Facility::kPlainGet:
        EXPECT_EQ(r.version, "HTTP/1.0");
        EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
        EXPECT_EQ(r.Header("Accept"), "*/*");
        EXPECT_FALSE(r.HasHeader("Referer"));
        break;
      case Facility::kWeb:
        EXPECT_EQ(r.version, "HTTP/1.1");
        EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
        EXPECT_EQ(r.Header("Accept"), "*/*");
        // The fake service's HTTP library hands the Referer over percent-decoded.
        EXPECT_EQ(r.Header("Referer").rfind(web_.Url(r.Path()), 0), 0u) << r.Header("Referer");
        EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
        break;
      case Facility::kInet:
      case Facility::kWinHttp:
        EXPECT_EQ(r.version, "HTTP/1.1");
        break;
    }
  }
}

void WebContentTest::ExpectCalls(const std::vector<sim::Request>& requests,
                                 const std::vector<HostCall>& calls) {
  std::vector<sim::Request> sends;
  for (const auto& r : requests)
    for (int code : {34, 35, 36, 39, 41, 43, 52, 53})  // the send requests
      if (r.code == code) sends.push_back(r);
  // On a count mismatch the failure lists the text of every actual send.
  ASSERT_EQ(sends.size(), calls.size()) << [&] {
    std::string all;
    for (const auto& s : sends) all += Utf8(s.text) + "\n";
    return all;
  }();
  const std::string sep = sim::kSeparator;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const sim::Request& actual = sends[i];
    const HostCall& call = calls[i];
    ASSERT_EQ(actual.code, call.code) << Utf8(actual.text);
    // At least three fields beyond the call's own: the code, field 1, and the host's trailing ids.
    ASSERT_GT(actual.fields.size(), call.fields.size() + 2) << Utf8(actual.text);
    // Field 1 is copied from the actual request, so it is never compared.
    std::string expected = std::to_string(call.code) + sep + actual.fields[1] + sep;
    for (std::size_t k = 0; k < call.fields.size(); ++k) {
      std::string field = call.fields[k];
      if (field.rfind("BASE", 0) == 0) field = web_.BaseUrl() + field.substr(4);
      // A marker field is replaced by the actual working path once its folder, stem, number range
      // and contents are checked.
      for (const char* kind : {"@picture:", "@voice:", "@video:"}) {
        const std::string marker = kind;
        if (field.rfind(marker, 0) != 0) continue;
        const std::string bytes = field.substr(marker.size());
        const std::string sent = actual.fields[2 + k];
        const std::string folder = marker == "@picture:" ? "图片处理发送"
                                   : marker == "@voice:" ? "语音处理发送"
                                                         : "视频处理发送";
        const std::string stem = marker == "@picture:" ? "发送图片"
                                 : marker == "@voice:" ? "发送语音"
                                                       : "发送视频";
        const std::string ext = marker == "@picture:" ? ".jpg"
                                : marker == "@voice:" ? ".mp3"
                                                      : ".mp4";
        // Picture numbers go up to 300; voice and video numbers go up to 50.
        const int highest = marker == "@picture:" ? 300 : 50;
        const std::string ps(1, platform::kPathSeparator);
        const std::string prefix =
            platform::Utf8ToGbk(DataDir().string()) + ps + folder + ps + stem;
        EXPECT_EQ(sent.rfind(prefix, 0), 0u) << Utf8(sent);
        // min keeps the offset inside sent when it is shorter than the prefix; atoi then reads an
        // empty string and returns 0, failing the range check.
        const int n = std::atoi(sent.c_str() + std::min(prefix.size(), sent.size()));
        EXPECT_TRUE(n >= 1 && n <= highest) << n;
        // Rebuilding from the parsed number rejects leading zeros or a wrong extension, because
        // the whole text is compared below.
        field = prefix + std::to_string(n) + ext;
        // A bytes value of * skips the content check.
        if (bytes != "*") {
          EXPECT_EQ(ReadFileBytes(PathFromGbk(sent)), bytes) << Utf8(sent);
        }
      }
      expected += field + sep;
    }
    // A flagged call expects a literal 0 field after its own fields, which moves the copied tail
    // one place later.
    if (call.flag) expected += "0" + sep;
    // The remaining actual fields are copied unchanged. For example, a call with two fields and no
    // flag checks fields 2 and 3 and copies from field 4 on; with the flag, field 4 must be 0 and
    // copying starts at 5.
    for (std::size_t k = call.fields.size() + (call.flag ? 3 : 2); k < actual.fields.size(); ++k) {
      expected += actual.fields[k];
      if (k + 1 < actual.fields.size()) expected += sep;
    }
    // Both sides are converted to UTF-8 so a mismatch prints readably.
    EXPECT_EQ(Utf8(actual.text), Utf8(expected));
  }
}

}  // namespace razi::test
