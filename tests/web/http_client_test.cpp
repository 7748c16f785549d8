// The request facilities against the fake web service on 127.0.0.1.
#include "web/http_client.h"

#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/fake_web_service.h"

namespace razi::web {
namespace {

using test::FakeResponse;
using test::FakeWebService;

// Each test gets its own fake service, destroyed when the test ends. Requests() lists what reached
// it, in order of arrival.
class HttpClientTest : public ::testing::Test {
 protected:
  FakeWebService web_;
};

// With only a URL set, WebRequest sends GET and writes the status back into the options. Referer
// is the request URL itself. No content type, cookie or encoding header is added.
TEST_F(HttpClientTest, WebRequestDefaults) {
  web_.AnswerText("/api/x.php", "ok");
  WebOptions o;
  o.url = web_.Url("/api/x.php?a=1");
  EXPECT_EQ(WebRequest(o), "ok");
  EXPECT_EQ(o.status, 200);
  ASSERT_EQ(web_.Requests().size(), 1u);
  const auto r = web_.Requests().at(0);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.Path(), "/api/x.php");
  EXPECT_EQ(r.Query(), "a=1");
  EXPECT_EQ(r.Header("Accept"), "*/*");
  EXPECT_EQ(r.Header("Referer"), o.url);
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_FALSE(r.HasHeader("Content-Type"));
  EXPECT_FALSE(r.HasHeader("Cookie"));
  EXPECT_FALSE(r.HasHeader("Accept-Encoding"));
}

// The caller's lower-case header name goes out capitalised, and its content type is not replaced.
// The body is sent as the GBK bytes with no recoding. A POST without a content type is given the
// form type.
TEST_F(HttpClientTest, PostWithCallerContentTypeIsNormalisedAndNotCompleted) {
  web_.AnswerText("/submit", "done");
  WebOptions o;
  o.url = web_.Url("/submit");
  o.method = 1;
  o.headers = "content-type: application/json";
  o.body_text = R"({"a":"中"})";
  EXPECT_EQ(WebRequest(o), "done");
  const auto r = web_.Requests().at(0);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.HeaderSpelling("content-type"), "Content-Type");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.body, o.body_text);  // the GBK bytes as they are

  WebOptions form;
  form.url = web_.Url("/submit");
  form.method = 1;
  form.body_text = "a=1";
  WebRequest(form);
  EXPECT_EQ(web_.Requests().at(1).Header("Content-Type"), "application/x-www-form-urlencoded");
}

// Error answers come back as ordinary bodies. PlainGet of a path the fake was never told about
// returns the fake's own "not found" text.
TEST_F(HttpClientTest, NonSuccessAnswersAreReturnedAsBodies) {
  web_.AnswerText("/err", "<h1>oops</h1>", 500);
  WebOptions o;
  o.url = web_.Url("/err");
  EXPECT_EQ(WebRequest(o), "<h1>oops</h1>");
  EXPECT_EQ(o.status, 500);
  EXPECT_EQ(PlainGet(web_.Url("/missing")), "not found");
}

// response_cookies lists the server's cookies first, then the sent ones the server did not name. A
// value of "deleted" drops the cookie. "flag", which has neither '=' nor ';', is never taken.
TEST_F(HttpClientTest, CookiesAreExtractedAndMerged) {
  FakeResponse login;
  login.body = "hi";
  login.headers = {{"Set-Cookie", "sid=new; Path=/"},
                   {"Set-Cookie", "old=deleted; Path=/"},
                   {"Set-Cookie", "flag"}};
  web_.Answer("/login", login);

  WebOptions o;
  o.url = web_.Url("/login");
  o.cookies = "sid=old; keep=1; old=x";
  EXPECT_EQ(WebRequest(o), "hi");
  EXPECT_EQ(web_.Requests().at(0).Header("Cookie"), "sid=old; keep=1; old=x");
  // Sent sid=old; keep=1; old=x and received sid=new; old=deleted: sid is replaced, old is
  // removed, keep stays, giving "sid=new; keep=1".
  EXPECT_EQ(o.response_cookies, "sid=new; keep=1");
  EXPECT_NE(o.response_headers.find("Set-Cookie: sid=new; Path=/\r\n"), std::string::npos);

  // Without merging, only the received pairs remain, including the deleting one.
  o.merge_cookies = false;
  WebRequest(o);
  EXPECT_EQ(o.response_cookies, "sid=new; old=deleted");

  WebOptions inet;
  inet.url = web_.Url("/login");
  inet.cookies = "keep=1";
  InetRequest(inet);
  EXPECT_EQ(web_.Requests().back().Header("Cookie"), "keep=1");
  EXPECT_EQ(inet.response_cookies, "sid=new; keep=1");
  // InetRequest's header text starts with the status line, and WebRequest's holds each Set-Cookie
  // line ending in CRLF.
  EXPECT_EQ(inet.response_headers.rfind("HTTP/1.1 200", 0), 0u);  // with the status line

  WebOptions text;
  text.url = web_.Url("/login");
  text.cookies = "keep=1";
  WinHttpTextRequest(text);
  EXPECT_EQ(web_.Requests().back().Header("Cookie"), "keep=1");
  EXPECT_EQ(text.response_cookies, "sid=new; keep=1");
}

// By default WebRequest, PlainGet and InetRequest all follow the 302 to /target.
TEST_F(HttpClientTest, RedirectsFollowedOrNot) {
  FakeResponse moved;
  moved.status = 302;
  moved.headers = {{"Location", "/target"}};
  web_.Answer("/moved", moved);
  web_.AnswerText("/target", "arrived");

  WebOptions o;
  o.url = web_.Url("/moved");
  EXPECT_EQ(WebRequest(o), "arrived");
  EXPECT_EQ(o.status, 200);
  EXPECT_EQ(PlainGet(web_.Url("/moved")), "arrived");
  EXPECT_EQ(InetRequest(web_.Url("/moved")), "arrived");

  // When not following, the body of the 302 answer comes back, which is empty here, and the status
  // is 302.
  o.no_redirect = true;
  EXPECT_EQ(WebRequest(o), "");
  EXPECT_EQ(o.status, 302);

  WebOptions text;
  text.url = web_.Url("/moved");
  text.no_redirect = true;
  WinHttpTextRequest(text);
  // WinHttpTextRequest also reports the status as code plus reason and exposes the Location value.
  EXPECT_EQ(text.status_text, "302 Found");
  EXPECT_EQ(text.location, "/target");

  WebOptions inet;
  inet.url = web_.Url("/moved");
  inet.no_redirect = true;
  InetRequest(inet);
  EXPECT_EQ(inet.status, 302);
}

// After a 302, a POST goes on to the target as a GET, which is the second recorded request.
TEST_F(HttpClientTest, PostRedirectContinuesAsGet) {
  if (test::RunningUnderWine())
    GTEST_SKIP() << "Wine's WinHTTP keeps the POST's Content-Length on the GET after a 302";
  FakeResponse moved;
  moved.status = 302;
  moved.headers = {{"Location", "/target"}};
  web_.Answer("/form", moved);
  web_.AnswerText("/target", "arrived");
  WebOptions o;
  o.url = web_.Url("/form");
  o.method = 1;
  o.body_text = "a=1";
  EXPECT_EQ(WebRequest(o), "arrived");
  EXPECT_EQ(web_.Requests().at(1).method, "GET");
}

// A Location with a scheme other than HTTP gives an empty result from both facilities rather than
// a fetch of the target.
TEST_F(HttpClientTest, RedirectToAnotherSchemeIsRefused) {
  for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "dict://127.0.0.1:1/"}) {
    FakeResponse moved;
    moved.status = 302;
    moved.headers = {{"Location", target}};
    web_.Answer("/evil", moved);
    WebOptions o;
    o.url = web_.Url("/evil");
    EXPECT_EQ(WebRequest(o), "") << target;
    EXPECT_EQ(PlainGet(web_.Url("/evil")), "") << target;
  }
}

// With a one-second time-out and a server that never finishes, WebRequest gives an empty body and
// status 0. WinHttpTextRequest gives the 712 text. Two recorded requests show that both calls
// reached the server before timing out.
TEST_F(HttpClientTest, StalledServerTimesOut) {
  if (test::RunningUnderWine())
    GTEST_SKIP() << "Wine's WinHTTP does not give up on a stalled answer at the receive time-out";
  FakeResponse slow;
  slow.body = "late";
  slow.stall = true;
  web_.Answer("/slow", slow);

  WebOptions o;
  o.url = web_.Url("/slow");
  o.timeout = 1;
  EXPECT_EQ(WebRequest(o), "");
  EXPECT_EQ(o.status, 0);

  WebOptions text;
  text.url = web_.Url("/slow");
  text.timeout = 1;
  EXPECT_EQ(WinHttpTextRequest(text), "");
  EXPECT_EQ(text.status_text, "712 服务器未响应!");
  EXPECT_EQ(web_.Requests().size(), 2u);
  web_.ReleaseStalls();
}

// A 300 KiB body with a letter every 1000 bytes makes any cut or misplaced block visible. For
// example, i = 1000 gives 1000 % 26 = 12, which is 'm'. The chunked answer has no length to read
// ahead.
TEST_F(HttpClientTest, BodiesLongerThanTheOldCutArriveWhole) {
  std::string big(300 * 1024, 'x');
  for (std::size_t i = 0; i < big.size(); i += 1000) big[i] = static_cast<char>('a' + i % 26);
  web_.AnswerText("/big.jpg", big);
  FakeResponse chunked;
  chunked.body = big.substr(0, 50 * 1024);
  chunked.chunked = true;  // no Content-Length
  web_.Answer("/chunked.mp3", chunked);

  EXPECT_EQ(PlainGet(web_.Url("/big.jpg")), big);
  EXPECT_EQ(PlainGet(web_.Url("/chunked.mp3")), chunked.body);
  // PlainGet speaks HTTP/1.0 with its own older agent string.
  EXPECT_EQ(web_.Requests().at(0).version, "HTTP/1.0");
  EXPECT_EQ(web_.Requests().at(0).Header("User-Agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(web_.Requests().at(0).Header("Accept"), "*/*");
  EXPECT_EQ(InetRequest(web_.Url("/big.jpg")), big);
  EXPECT_EQ(WebRequest(web_.Url("/big.jpg")), big);
}

// The limit is inclusive. A 5000-byte body fails at 4999 and passes at 5000, whether the length is
// announced or the body is chunked.
TEST_F(HttpClientTest, BodiesOverTheLimitFail) {
  web_.AnswerText("/big", std::string(5000, 'x'));
  FakeResponse chunked;
  chunked.body = std::string(5000, 'y');
  chunked.chunked = true;
  web_.Answer("/chunked", chunked);
  for (const char* path : {"/big", "/chunked"}) {
    WebOptions o;
    o.url = web_.Url(path);
    o.max_body_bytes = 4999;
    EXPECT_EQ(WebRequest(o), "") << path;
    EXPECT_EQ(InetRequest(o), "") << path;
    EXPECT_EQ(WinHttpTextRequest(o), "") << path;
    // Checked after WinHttpTextRequest, the only one of the three calls here that writes
    // status_text.
    EXPECT_EQ(o.status_text, "713 读取数据失败!") << path;
    o.max_body_bytes = 5000;
    EXPECT_EQ(WebRequest(o).size(), 5000u) << path;
  }
}

// In InetRequest the caller's agent replaces the default and header names are capitalised. A POST
// gets the form content type. The target keeps the path's case and the query.
TEST_F(HttpClientTest, InetRequestHeadersAndAgent) {
  web_.AnswerText("/a/B", "ok");
  WebOptions o;
  o.url = web_.Url("/a/B?x=1");
  o.method = 1;
  o.body_text = "k=v";
  o.headers = "user-agent: MyAgent/1.0\r\nx-extra: 1";
  EXPECT_EQ(InetRequest(o), "ok");
  const auto r = web_.Requests().at(0);
  EXPECT_EQ(r.target, "/a/B?x=1");
  EXPECT_EQ(r.Header("User-Agent"), "MyAgent/1.0");
  EXPECT_EQ(r.HeaderSpelling("x-extra"), "X-Extra");
  EXPECT_EQ(r.Header("Accept"), "*/*");
  EXPECT_EQ(r.Header("Referer"), o.url);
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.body, "k=v");

  // With no caller headers the default agent is sent again.
  InetRequest(web_.Url("/a/B"));
  EXPECT_EQ(web_.Requests().at(1).Header("User-Agent"),
            "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
}

// The scheme and host are accepted in upper case, and the explicit port is used for the
// connection.
TEST_F(HttpClientTest, InetRequestConnectsToTheParsedHostAndPort) {
  web_.AnswerText("/a/B", "ok");
  // Upper-case host, explicit port, path case kept.
  std::string url = "HTTP://127.0.0.1:" + std::to_string(web_.Port()) + "/a/B?x=1";
  EXPECT_EQ(InetRequest(url), "ok");
  EXPECT_EQ(web_.Requests().at(0).target, "/a/B?x=1");
}

// WinHttpTextRequest has its own defaults: a different agent and Accept, identity encoding and
// no-cache. The caller's Origin is sent, but its Connection value is not. response_bytes holds the
// raw body.
TEST_F(HttpClientTest, WinHttpTextRequestDefaultsAndStatus) {
  web_.AnswerText("/page", "plain text");
  WebOptions o;
  o.url = web_.Url("/page");
  o.method = 1;
  o.headers = "Connection: keep-alive\r\nOrigin: https://o.example";
  o.server_user = "u";
  o.server_password = "p";
  EXPECT_EQ(WinHttpTextRequest(o), "plain text");
  EXPECT_EQ(o.status_text, "200 OK");
  EXPECT_EQ(o.status, 200);
  EXPECT_EQ(o.response_bytes, "plain text");
  const auto r = web_.Requests().at(0);
  EXPECT_EQ(r.Header("User-Agent"),
            "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)");
  EXPECT_EQ(r.Header("Accept"), "text/html, application/xhtml+xml, */*");
  EXPECT_EQ(r.Header("Accept-Encoding"), "identity");
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(r.Header("Origin"), "https://o.example");
  EXPECT_NE(r.Header("Connection"), "keep-alive");
}

// The body is decoded by the page's meta charset into GBK text. A GBK page comes back unchanged,
// and a Big5 page is converted. response_bytes keeps the bytes as received.
TEST_F(HttpClientTest, WinHttpTextRequestDecodesByMetaCharset) {
  const std::string utf8_page =
      "<html><head><meta charset=\"utf-8\"></head><body>\xE4\xBD\xA0\xE5\xA5\xBD</body></html>";
  const std::string gbk_page =
      "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=gbk\"></head>"
      "<body>你好</body></html>";
  const std::string big5_page = "<meta charset='big5'>\xA7\x41";
  web_.AnswerText("/utf8", utf8_page);
  web_.AnswerText("/gbk", gbk_page);
  web_.AnswerText("/big5", big5_page);
  web_.AnswerText("/none", "\xE4\xBD\xA0");
  web_.AnswerText("/bom", "\xEF\xBB\xBF" + utf8_page);

  WebOptions o;
  o.url = web_.Url("/utf8");
  EXPECT_EQ(WinHttpTextRequest(o),
            "<html><head><meta charset=\"utf-8\"></head><body>你好</body></html>");
  EXPECT_EQ(o.response_bytes, utf8_page);
  o.url = web_.Url("/gbk");
  EXPECT_EQ(WinHttpTextRequest(o), gbk_page);
  o.url = web_.Url("/big5");
  EXPECT_EQ(WinHttpTextRequest(o), "<meta charset='big5'>你");
  o.url = web_.Url("/bom");  // the byte-order mark is no character of the page
  EXPECT_EQ(WinHttpTextRequest(o),
            "<html><head><meta charset=\"utf-8\"></head><body>你好</body></html>");
  o.url = web_.Url("/none");
  EXPECT_EQ(WinHttpTextRequest(o), "\xE4\xBD\xA0");  // no tag: the bytes as they came
}

// Method 2 sends HEAD. The fake's body is not returned, but the answer's headers are.
TEST_F(HttpClientTest, HeadRequestHasNoBody) {
  FakeResponse dated;
  dated.body = "ignored";
  dated.headers = {{"Date", "Sat, 21 Sep 2024 06:05:30 GMT"}};
  web_.Answer("/", dated);
  WebOptions o;
  o.url = web_.Url("/");
  o.method = 2;
  EXPECT_EQ(WebRequest(o), "");
  EXPECT_EQ(o.status, 200);
  EXPECT_EQ(web_.Requests().at(0).method, "HEAD");
  EXPECT_NE(o.response_headers.find("Date: Sat, 21 Sep 2024 06:05:30 GMT\r\n"), std::string::npos);
}

// A bare LF inside the headers or cookies starts no new header. Lines separated by CRLF still
// become separate headers, so X-B arrives.
TEST_F(HttpClientTest, LineBreaksCannotAddHeaders) {
  web_.AnswerText("/x", "ok");
  WebOptions o;
  o.url = web_.Url("/x");
  o.headers = "X-A: 1\nX-Injected: 2\r\nX-B: 3";
  o.cookies = "a=1\nX-Cookie-Injected: 1";
  EXPECT_EQ(WebRequest(o), "ok");
  const auto r = web_.Requests().at(0);
  EXPECT_FALSE(r.HasHeader("X-Injected"));
  EXPECT_FALSE(r.HasHeader("X-Cookie-Injected"));
  EXPECT_EQ(r.Header("X-B"), "3");
}

// PlainGet sends a GBK address's non-ASCII characters as UTF-8 escapes and a space as %20.
TEST_F(HttpClientTest, NonAsciiAddressesAreSentAsUtf8) {
  web_.AnswerText("/api/voice/", "mp3");
  EXPECT_EQ(PlainGet(web_.Url("/api/voice/?text=你好 呀")), "mp3");
  EXPECT_EQ(web_.Requests().at(0).Query(), "text=%E4%BD%A0%E5%A5%BD%20%E5%91%80");
}

// The port comes from a fake service that has already been destroyed, so the connection fails.
// Every facility gives an empty result, WebRequest gives status 0, and WinHttpTextRequest gives
// the 711 text.
TEST(HttpClientNoServer, UnreachableServerGivesEmptyResults) {
  int port;
  {
    FakeWebService gone;
    port = gone.Port();
  }
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  WebOptions o;
  o.url = url;
  EXPECT_EQ(WebRequest(o), "");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(WinHttpTextRequest(o), "");
  EXPECT_EQ(o.status_text, "711 发送请求失败!");
  EXPECT_EQ(PlainGet(url), "");
  EXPECT_EQ(InetRequest(url), "");
}

// With a self-signed certificate all four facilities give empty results. The fake records no
// request, so nothing passed the handshake.
TEST(HttpClientTls, ServerWithAnUntrustedCertificateIsRefused) {
#if defined(_WIN32)
  GTEST_SKIP() << "the fake web service speaks TLS through OpenSSL (POSIX only)";
#endif
  FakeWebService web(FakeWebService::Tls::kSelfSigned);
  web.AnswerText("/secret", "should not be read");
  WebOptions o;
  o.url = web.Url("/secret");
  EXPECT_EQ(WebRequest(o), "");
  EXPECT_EQ(PlainGet(o.url), "");
  EXPECT_EQ(InetRequest(o.url), "");
  EXPECT_EQ(WinHttpTextRequest(o), "");
  EXPECT_EQ(o.status_text, "711 发送请求失败!");
  EXPECT_TRUE(web.Requests().empty());
}

}  // namespace
}  // namespace razi::web
