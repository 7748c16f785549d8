// The portable parts of the request facilities: header texts, cookies, URL parts, and what each
// facility hands to the transport (checked with a transport that only records).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "web/http_client.h"
#include "web/http_transport.h"

namespace razi::web {
namespace {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Only the first letter of each hyphen-separated word in a name is raised, and values are
// untouched. Blank lines and lines without a colon are dropped, with no trailing CRLF, and no
// space is added after the colon ("Host:x").
TEST(NormaliseHeaderNames, CapitalisesNameWords) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"content-type: a", "Content-Type: a"},
      {"x-forwarded-for: 1\r\naccept: b:c", "X-Forwarded-For: 1\r\nAccept: b:c"},
      {"CONTENT-type: A", "CONTENT-Type: A"},  // only first letters change
      {"\r\nno colon\r\nhost:x\r\n", "Host:x"},
      {"referer: http://a.b/c-d", "Referer: http://a.b/c-d"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseHeaderNames(c.in), c.out) << c.in;
}

// Names and values are trimmed and blank lines skipped. A later name matching in any case replaces
// the value but keeps the first position and spelling: A: 1 then a: 3 gives {"A","3"}. Passing
// true also drops Connection.
TEST(ParseHeaderBlock, SplitsTrimsAndReplaces) {
  EXPECT_EQ(ParseHeaderBlock(" A : 1 \r\n\r\nB:2\r\na: 3\r\nConnection: keep-alive", true),
            (HeaderList{{"A", "3"}, {"B", "2"}}));
  EXPECT_EQ(ParseHeaderBlock("Connection: Keep-Alive", false),
            (HeaderList{{"Connection", "Keep-Alive"}}));
  EXPECT_EQ(ParseHeaderBlock("X-One: a", true), (HeaderList{{"X-One", "a"}}));
}

// Only header names equal to Set-Cookie in any case count, so X-Set-Cookie is ignored. Each value
// is cut at its first ';' and trimmed, a line without ';' is skipped, and the pairs are joined
// with "; ".
TEST(Cookies, ExtractedFromSetCookieLines) {
  std::string headers =
      "Content-Type: text/html\r\n"
      "Set-Cookie: sid=abc; Path=/; HttpOnly\r\n"
      "set-cookie:  lang=zh ;Path=/\r\n"
      "Set-Cookie: nosemicolon=1\r\n"
      "X-Set-Cookie: fake=1; a\r\n";
  EXPECT_EQ(ExtractCookies(headers), "sid=abc; lang=zh");
  EXPECT_EQ(ExtractCookies(""), "");
}

// Received pairs come first, then sent pairs whose trimmed names were not received. A received
// "deleted" removes the name, and exact duplicates appear once. A received pair keeps its spacing
// ("a =2").
TEST(Cookies, Merged) {
  struct Case {
    const char* sent;
    const char* received;
    const char* merged;
  } cases[] = {
      {"a=1; b=2", "b=3", "b=3; a=1"},
      {"a=1", "", "a=1"},
      {"", "a=1", "a=1"},
      {" a=1; b=2 ", " c=3 ", "c=3; a=1; b=2"},
      {"a=1; b=2", "b=deleted", "a=1"},                // deleted by the server
      {"a=1; a=1; c=2", "d=4; d=4", "d=4; a=1; c=2"},  // exact duplicates once
      {"a=1", "a =2", "a =2"},                         // names compare trimmed
  };
  for (const auto& c : cases)
    EXPECT_EQ(MergeCookies(c.sent, c.received), c.merged) << c.sent << " | " << c.received;
}

// The host is lower-cased while the path keeps its case. No scheme means http, and a missing or
// empty port means 80 or 443. A missing path becomes "/". Other schemes, a port above 65535 and an
// empty host are refused.
TEST(InetUrlParts, SplitsHostPortAndObject) {
  struct Case {
    const char* url;
    bool secure;
    const char* host;
    int port;
    const char* object;
  } cases[] = {
      {"https://Example.COM:8443/a/B?x=1", true, "example.com", 8443, "/a/B?x=1"},
      {"http://Host.cn/Path", false, "host.cn", 80, "/Path"},
      {"HTTPS://host.cn", true, "host.cn", 443, "/"},
      {"host.cn:81/x", false, "host.cn", 81, "/x"},
      {"http://h.cn:/x", false, "h.cn", 80, "/x"},
  };
  for (const auto& c : cases) {
    auto parts = InetUrlParts(c.url);
    ASSERT_TRUE(parts) << c.url;
    EXPECT_EQ(parts->secure, c.secure) << c.url;
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
    EXPECT_EQ(parts->object, c.object) << c.url;
  }
  for (const char* refused :
       {"file:///etc/passwd", "ftp://h/x", "http://h:99999/", "http:///x", "gopher://h:70/"})
    EXPECT_FALSE(InetUrlParts(refused)) << refused;
}

// Indexes 0 to 7 give a method either way, and 8 gives PATCH only when the second argument is
// true. Anything else, negative or too large, gives GET.
TEST(MethodName, IndexesWithGetForAnythingElse) {
  EXPECT_EQ(MethodName(0, true), "GET");
  EXPECT_EQ(MethodName(1, false), "POST");
  EXPECT_EQ(MethodName(7, false), "CONNECT");
  EXPECT_EQ(MethodName(8, true), "PATCH");
  EXPECT_EQ(MethodName(8, false), "GET");
  EXPECT_EQ(MethodName(-1, true), "GET");
  EXPECT_EQ(MethodName(9, true), "GET");
}

// Surrounding spaces are trimmed, spaces and non-ASCII are escaped from UTF-8, and existing
// escapes such as %20 are kept.
TEST(WireUrl, EncodesWhatCannotGoOnTheWire) {
  EXPECT_EQ(WireUrl("http://h/a b?q=你"), "http://h/a%20b?q=%E4%BD%A0");
  EXPECT_EQ(WireUrl(" http://h/a?x=1&y=%20 "), "http://h/a?x=1&y=%20");
}

// Only a meta tag counts, and only within the first 1024 characters. 1100 spaces push the tag
// outside that window.
TEST(MetaCharset, FoundInTheFirst1024Characters) {
  EXPECT_EQ(MetaCharset("<html><META http-equiv=\"Content-Type\" content=\"text/html; "
                        "charset=UTF-8\">"),
            "UTF-8");
  EXPECT_EQ(MetaCharset("<meta charset=\"big5\">"), "big5");
  EXPECT_EQ(MetaCharset("<p>charset=utf-8</p>"), "");
  EXPECT_EQ(MetaCharset(std::string(1100, ' ') + "<meta charset=utf-8>"), "");
  // 1000 Chinese characters are 2000 bytes but 1000 characters: the tag is still inside.
  std::string chinese;
  for (int i = 0; i < 1000; ++i) chinese += "字";
  EXPECT_EQ(MetaCharset(chinese + "<meta charset=utf-8>"), "utf-8");
}

// Records the exchange instead of sending it.
class RecordingTransport : public HttpTransport {
 public:
  // Installs itself as the transport for its lifetime and puts the previous one back on
  // destruction, so each test's instance sees every exchange that test makes.
  RecordingTransport() : previous_(SetTransport(this)) {}
  ~RecordingTransport() override { SetTransport(previous_); }
  HttpResult Perform(const HttpExchange& exchange) override {
    exchanges.push_back(exchange);
    return answer;
  }
  // Looks only at the last exchange, with names compared by exact case. "<missing>" stands for an
  // absent header.
  std::string Header(std::string_view name) const {
    for (const auto& [n, v] : exchanges.back().headers)
      if (n == name) return v;
    return "<missing>";
  }
  std::vector<HttpExchange> exchanges;
  HttpResult answer;

 private:
  HttpTransport* previous_;
};

// Seconds become milliseconds. 0 and negatives other than -1 give 15000, and -1 gives 0. INT_MAX ×
// 1000 (about 2.1e12) exceeds a 32-bit long, so it is clamped to LONG_MAX there.
TEST(WebRequestExchange, TimeoutsAndRedirects) {
  RecordingTransport t;
  struct Case {
    int timeout;
    long expected_ms;
  } cases[] = {{0, 15000},
               {-5, 15000},
               {-1, 0},
               {1, 1000},
               {6, 6000},
               // Held within a long, which is 32 bits on Windows.
               {INT_MAX, static_cast<long>(std::min<long long>(INT_MAX * 1000LL, LONG_MAX))}};
  for (const auto& c : cases) {
    WebOptions o;
    o.url = "http://h/";
    o.timeout = c.timeout;
    WebRequest(o);
    EXPECT_EQ(t.exchanges.back().timeout_ms, c.expected_ms) << c.timeout;
    EXPECT_TRUE(t.exchanges.back().follow_redirects);
  }
  WebOptions o;
  o.url = "http://h/";
  o.no_redirect = true;
  WebRequest(o);
  EXPECT_FALSE(t.exchanges.back().follow_redirects);

  WebOptions w;
  w.url = "http://h/";
  WinHttpTextRequest(w);
  // WinHttpTextRequest's default is 30 seconds rather than 15.
  EXPECT_EQ(t.exchanges.back().timeout_ms, 30000);
  w.timeout = 2;
  WinHttpTextRequest(w);
  EXPECT_EQ(t.exchanges.back().timeout_ms, 2000);
}

// A "Cookie: " prefix in the cookies is stripped, caller names are capitalised, and Connection is
// never passed on.
TEST(WebRequestExchange, HeaderOrderCookiesAndCompletionOff) {
  RecordingTransport t;
  WebOptions o;
  o.url = "http://h/p";
  o.cookies = "Cookie: a=1; b=2";
  o.headers = "x-token: 1\r\nConnection: keep-alive\r\nuser-agent: mine";
  WebRequest(o);
  EXPECT_EQ(t.Header("Cookie"), "a=1; b=2");
  EXPECT_EQ(t.Header("User-Agent"), "mine");
  EXPECT_EQ(t.Header("X-Token"), "1");
  EXPECT_EQ(t.Header("Connection"), "<missing>");
  EXPECT_EQ(t.Header("Accept"), "*/*");

  // With completion and name fixing off, the caller's headers go out as written, minus Connection,
  // with no defaults added.
  o.complete_headers = false;
  o.normalise_header_names = false;
  o.cookies.clear();
  WebRequest(o);
  EXPECT_EQ(t.exchanges.back().headers, (HeaderList{{"x-token", "1"}, {"user-agent", "mine"}}));
}

// Proxy credentials travel in the exchange's proxy fields, not as a header. With proxy_auth_mode 0
// the same pair is moved to the server fields.
TEST(WebRequestExchange, ProxyCredentialsGoToTheProxyOnly) {
  RecordingTransport t;
  WebOptions o;
  o.url = "http://h/";
  o.proxy = "127.0.0.1:3128";
  o.proxy_user = "u";
  o.proxy_password = "p";
  WebRequest(o);
  const HttpExchange& ex = t.exchanges.back();
  EXPECT_EQ(ex.proxy, "127.0.0.1:3128");
  EXPECT_EQ(ex.proxy_user, "u");
  EXPECT_EQ(ex.proxy_password, "p");
  EXPECT_EQ(t.Header("Proxy-Authorization"), "<missing>");
  o.proxy_auth_mode = 0;  // the same credentials for the server instead
  WebRequest(o);
  EXPECT_EQ(t.exchanges.back().proxy_user, "");
  EXPECT_EQ(t.exchanges.back().server_user, "u");
}

// Method 3 is PUT, and body_bytes, once set, is sent instead of body_text.
TEST(WebRequestExchange, BodiesAndMethods) {
  RecordingTransport t;
  WebOptions o;
  o.url = "http://h/";
  o.method = 3;
  o.body_text = "text";
  WebRequest(o);
  EXPECT_EQ(t.exchanges.back().method, "PUT");
  EXPECT_EQ(t.exchanges.back().body, "text");
  o.body_bytes = std::string("\0\1", 2);
  WebRequest(o);
  EXPECT_EQ(t.exchanges.back().body, std::string("\0\1", 2));

  // InetRequest sends no body with GET, and index 8 falls back to GET.
  WebOptions i;
  i.url = "http://h/";
  i.body_text = "ignored for GET";
  InetRequest(i);
  EXPECT_FALSE(t.exchanges.back().send_body);
  i.method = 8;  // PATCH is WebRequest's only
  InetRequest(i);
  EXPECT_EQ(t.exchanges.back().method, "GET");
}

// The exchange URL is rebuilt from the parsed parts: lower-case host and an explicit port, even
// the default 80. Referer keeps the URL as the caller wrote it.
TEST(InetRequestExchange, AddressBuiltFromTheUrlParts) {
  RecordingTransport t;
  WebOptions o;
  o.url = "https://Example.COM:8443/a/B?x=1";
  InetRequest(o);
  ASSERT_EQ(t.exchanges.size(), 1u);
  EXPECT_EQ(t.exchanges.back().url, "https://example.com:8443/a/B?x=1");
  EXPECT_EQ(t.Header("Referer"), o.url);
  EXPECT_EQ(t.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  o.url = "HTTP://Host.CN/Path";
  InetRequest(o);
  EXPECT_EQ(t.exchanges.back().url, "http://host.cn:80/Path");
}

// Every transport failure empties the result and discards the partial body. WebRequest's status
// becomes 0, and WinHttpTextRequest's text gets the failure's number, which kRead and kTooLarge
// share.
TEST(FacilityFailures, EmptyResultsAndNumberedTexts) {
  RecordingTransport t;
  struct Case {
    HttpFailure failure;
    const char* text;
  } cases[] = {{HttpFailure::kUnsupported, "700 当前系统不支持WinHttp服务!"},
               {HttpFailure::kBadUrl, "701 解析URL地址失败!"},
               {HttpFailure::kSession, "702 创建WinHttp会话失败!"},
               {HttpFailure::kConnect, "703 创建WinHttp连接失败!"},
               {HttpFailure::kOpenRequest, "704 创建WinHttp请求失败!"},
               {HttpFailure::kTimeouts, "705 设置超时时间失败!"},
               {HttpFailure::kSend, "711 发送请求失败!"},
               {HttpFailure::kReceive, "712 服务器未响应!"},
               {HttpFailure::kRead, "713 读取数据失败!"},
               {HttpFailure::kTooLarge, "713 读取数据失败!"}};
  for (const auto& c : cases) {
    t.answer = {};
    t.answer.failure = c.failure;
    t.answer.body = "partial";
    WebOptions o;
    o.url = "http://h/";
    EXPECT_EQ(WinHttpTextRequest(o), "");
    EXPECT_EQ(o.status_text, c.text);
    EXPECT_EQ(WebRequest(o), "");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(InetRequest(o), "");
    EXPECT_EQ(PlainGet("http://h/"), "");
  }
}

// URLs without http or https, including scheme-less ones, never reach the transport.
// WinHttpTextRequest reports them with the 701 text.
TEST(FacilityFailures, OnlyHttpAndHttpsAreFetched) {
  RecordingTransport t;
  for (const char* url : {"file:///etc/passwd", "ftp://h/x", "gopher://h/", "dict://h:11211/",
                          "javascript:alert(1)", "", "//h/x", "h/x"}) {
    WebOptions o;
    o.url = url;
    EXPECT_EQ(WebRequest(o), "") << url;
    EXPECT_EQ(WinHttpTextRequest(o), "") << url;
    EXPECT_EQ(o.status_text, "701 解析URL地址失败!") << url;
    EXPECT_EQ(PlainGet(url), "") << url;
  }
  for (const char* url : {"file:///etc/passwd", "ftp://h/x", "gopher://h/", ""}) {
    EXPECT_EQ(InetRequest(url), "") << url;
  }
  EXPECT_TRUE(t.exchanges.empty());
}

}  // namespace
}  // namespace razi::web
