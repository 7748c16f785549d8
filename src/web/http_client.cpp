/*
 * Turns caller options into one HttpExchange for each of four request facilities and copies the
 * transport's answer back into the options. Each facility clears its result fields and refuses a
 * non-web address. It then picks its own method set, time-out rule and default headers, and turns
 * the header text into name/value pairs through ParseHeaderBlock before CurrentTransport().Perform
 * runs the exchange. The helpers above work on "\r\n"-separated header text and fold case for
 * ASCII letters only. The one piece of shared state is the transport pointer, which SetTransport
 * swaps and CurrentTransport reads on every request.
 */
#include "web/http_client.h"

#include <algorithm>
#include <limits>

#include "common/text.h"
#include "web/encoding.h"
#include "web/http_transport.h"
#include "web/regex_matcher.h"
#include "web/services.h"
#include "web/text_extract.h"

namespace razi::web {
namespace {

// Whole seconds as milliseconds, held within the range of a long (32 bits on Windows).
long SecondsToMs(int seconds) {
  // Multiplying in 64 bits keeps a large count from overflowing int. For example, 3,000,000 s is
  // 3,000,000,000 ms, which is clipped to 2,147,483,647 where long has 32 bits.
  return static_cast<long>(
      std::min<std::int64_t>(std::int64_t{seconds} * 1000, std::numeric_limits<long>::max()));
}

// Only the bytes 'A'..'Z' and 'a'..'z' change; every other byte, non-ASCII ones included, comes
// back as it was.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Both sides are copied lower-cased, so the test also finds the text inside a header value, not
// only at the start of a line.
bool ContainsNoCase(std::string_view s, std::string_view what) {
  return LowerAscii(s).find(LowerAscii(what)) != std::string::npos;
}

std::string_view TrimView(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Splits only at "\r\n", so a lone "\n" stays inside a line. There is always at least one element:
// "" gives one empty line, and "a\r\n" gives "a" and "".
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t crlf = text.find("\r\n", start);
    if (crlf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, crlf - start));
    start = crlf + 2;
  }
}

// Appends "\r\n" + line when the header block does not name the header yet.
void AddWhenMissing(std::string& headers, std::string_view name, std::string_view value) {
  std::string label = std::string(name) + ":";
  if (ContainsNoCase(headers, label)) return;
  // The separator goes before the new line, so an empty block gains a leading empty line;
  // ParseHeaderBlock and NormaliseHeaderNames drop it because it has no colon.
  headers += "\r\n";
  headers += label;
  headers += ' ';
  headers += value;
}

// Replaces the value of the first entry whose name matches case-insensitively, keeping its
// position and its original spelling of the name; otherwise appends. A list built only through
// this function therefore holds one entry per name.
void SetHeader(std::vector<std::pair<std::string, std::string>>& list, std::string name,
               std::string value) {
  for (auto& [n, v] : list) {
    if (EqualsNoCase(n, name)) {
      v = std::move(value);
      return;
    }
  }
  list.emplace_back(std::move(name), std::move(value));
}

std::uint64_t BodyLimit(const WebOptions& options) {
  // A zero max_body_bytes falls back to the download limit setting.
  return options.max_body_bytes > 0 ? options.max_body_bytes : DownloadLimitBytes();
}

// Cookie out-option from the response headers, merged with the sent ones when asked.
void CollectCookies(WebOptions& options, std::string_view cookies_sent) {
  options.response_cookies = ExtractCookies(options.response_headers);
  // With no cookies sent, the response's own cookies stand alone.
  if (options.merge_cookies && !cookies_sent.empty())
    options.response_cookies = MergeCookies(cookies_sent, options.response_cookies);
}

// For example, " Cookie: a=1 " gives "a=1". The result views the caller's string, so that string
// must outlive it.
std::string_view CookieValue(std::string_view cookies) {
  cookies = TrimView(cookies);
  if (StartsWithNoCase(cookies, "Cookie:")) cookies = TrimView(cookies.substr(7));
  return cookies;
}

}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------------

std::string MethodName(int method, bool allow_patch) {
  static constexpr const char* kNames[] = {"GET",    "POST",  "HEAD",    "PUT",  "OPTIONS",
                                           "DELETE", "TRACE", "CONNECT", "PATCH"};
  // Index 8 (PATCH) is accepted only with allow_patch. For example, 8 without it, or -1, gives
  // GET.
  int last = allow_patch ? 8 : 7;
  if (method < 0 || method > last) return "GET";
  return kNames[method];
}

std::string NormaliseHeaderNames(std::string_view headers) {
  std::string out;
  bool first = true;
  for (std::string_view line : SplitLines(headers)) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string fixed(line);
    bool word_start = true;
    // Only the name part before the first colon is touched. The first letter and each letter after
    // '-' are upper-cased and the rest are left as they are: "content-type: x" becomes
    // "Content-Type: x", while "CONTENT-TYPE" stays upper-case.
    for (std::size_t i = 0; i < colon; ++i) {
      if (word_start) fixed[i] = Upper(fixed[i]);
      word_start = fixed[i] == '-';
    }
    if (!first) out += "\r\n";
    out += fixed;
    first = false;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> ParseHeaderBlock(std::string_view headers,
                                                                  bool skip_keep_alive) {
  std::vector<std::pair<std::string, std::string>> list;
  for (std::string_view line : SplitLines(headers)) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = TrimView(line.substr(0, colon));
    std::string_view value = TrimView(line.substr(colon + 1));
    if (name.empty()) continue;
    if (skip_keep_alive && EqualsNoCase(name, "Connection") && EqualsNoCase(value, "keep-alive"))
      continue;
    // Through SetHeader, a repeated name overwrites the earlier value at the earlier position.
    SetHeader(list, std::string(name), std::string(value));
  }
  return list;
}

std::string ExtractCookies(std::string_view response_headers) {
  std::string out;
  for (std::string_view line : SplitLines(response_headers)) {
    if (!StartsWithNoCase(line, "set-cookie:")) continue;
    // 11 is the length of "set-cookie:". A Set-Cookie line with no ';' after its value is skipped
    // entirely.
    std::size_t semicolon = line.find(';', 11);
    if (semicolon == std::string_view::npos) continue;
    std::string_view cookie = TrimView(line.substr(11, semicolon - 11));
    if (!out.empty()) out += "; ";
    out += cookie;
  }
  return out;
}

std::string MergeCookies(std::string_view sent, std::string_view received) {
  auto split = [](std::string_view text) {
    std::vector<std::string> parts;
    text = TrimView(text);
    std::size_t start = 0;
    // Splits only at "; " (semicolon and space), so "a=1;b=2" stays one part. The loop ends
    // through the break after the last part.
    while (start <= text.size()) {
      std::size_t sep = text.find("; ", start);
      std::string_view part =
          text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
      if (!TrimView(part).empty()) parts.emplace_back(part);
      if (sep == std::string_view::npos) break;
      start = sep + 2;
    }
    return parts;
  };
  auto name_of = [](std::string_view cookie) {
    return std::string(TrimView(cookie.substr(0, cookie.find('='))));
  };
  // Received cookies come first, so the server's value wins over a sent cookie of the same name.
  // For example, sent "a=1; b=2" and received "a=3" give "a=3; b=2".
  std::vector<std::string> merged = split(received);
  std::vector<std::string> received_names;
  for (const auto& c : merged) received_names.push_back(name_of(c));
  for (const auto& c : split(sent))
    if (std::find(received_names.begin(), received_names.end(), name_of(c)) == received_names.end())
      merged.push_back(c);
  std::string out;
  std::vector<std::string> seen;
  for (const auto& c : merged) {
    // 8 is the length of "=deleted"; such a cookie is dropped whether it was sent or received.
    if (c.size() >= 8 && c.compare(c.size() - 8, 8, "=deleted") == 0) continue;
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(c);
    if (!out.empty()) out += "; ";
    out += c;
  }
  return out;
}

bool IsWebUrl(std::string_view url) {
  url = TrimView(url);
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

std::optional<InetUrl> InetUrlParts(std::string_view url) {
  url = TrimView(url);
  // A scheme other than http or https is refused; an address without one is taken as http.
  std::size_t marker = url.find("://");
  if (marker != std::string_view::npos && !IsWebUrl(url)) return std::nullopt;
  InetUrl parts;
  parts.secure = StartsWithNoCase(url, "https");
  std::string lower = LowerAscii(url);
  // The trailing '/' makes sure a slash follows the host, so host_end is found.
  if (lower.empty() || lower.back() != '/') lower += '/';
  if (lower.rfind("https://", 0) != 0 && lower.find("http://") == std::string::npos)
    lower = "http://" + lower;
  std::size_t host_start = lower.find("://") + 3;
  std::size_t host_end = lower.find('/', host_start);
  std::string host_port = lower.substr(host_start, host_end - host_start);
  parts.host = host_port.substr(0, host_port.find(':'));
  parts.port = parts.secure ? 443 : 80;
  if (std::size_t colon = host_port.rfind(':'); colon != std::string::npos) {
    long port = 0;
    std::size_t i = colon + 1;
    for (; i < host_port.size() && host_port[i] >= '0' && host_port[i] <= '9'; ++i)
      port = std::min(port * 10 + (host_port[i] - '0'), 100000L);
    if (i > colon + 1) parts.port = static_cast<int>(port);
  }
  // The object name keeps the caller's case: everything from the first "/" after the host.
  std::size_t caller_host = marker == std::string_view::npos ? 0 : marker + 3;
  std::size_t slash = url.find('/', caller_host);
  parts.object = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  if (parts.host.empty() || parts.port < 1 || parts.port > 65535) return std::nullopt;
  return parts;
}

std::string WireUrl(std::string_view gbk_url) {
  std::string utf8 = GbkToUtf8(TrimView(gbk_url));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    auto c = static_cast<unsigned char>(ch);
    // Bytes up to the space (0x20) and from 0x7F up become %XX; for example, a space gives "%20"
    // and a byte 0xC3 gives "%C3". Printable ASCII, '%' and '#' included, passes unchanged, so
    // existing escapes are not encoded again.
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string MetaCharset(std::string_view gbk_text) {
  std::size_t end = 0;
  // Moves end by whole characters as GbkCharLength measures them, up to 1024 of them. The pattern
  // is then searched only in that prefix.
  for (int chars = 0; chars < 1024 && end < gbk_text.size(); ++chars)
    end += GbkCharLength(gbk_text, end);
  RegexMatcher matcher;
  if (!matcher.Create("<meta.+?charset=[^\\w]?([-\\w]+)", gbk_text.substr(0, end)) ||
      matcher.MatchCount() == 0)
    return {};
  // The captured group is the name after "charset=" and an optional non-word character. For
  // example, <meta charset="utf-8"> gives "utf-8".
  return matcher.SubmatchText(1, 1);
}

// ---- Facilities ------------------------------------------------------------------------------

std::string WebRequest(WebOptions& options) {
  // Clearing the results first means a refused or failed request leaves status 0 and empty headers
  // and cookies, not those of an earlier call.
  options.response_cookies.clear();
  options.response_headers.clear();
  options.status = 0;
  if (!IsWebUrl(options.url)) return {};

  HttpExchange ex;
  ex.method = MethodName(options.method, true);
  ex.url = WireUrl(options.url);
  // -1 gives 0 (transport defaults) and 1 or more gives that many seconds, e.g. 20 gives 20000.
  // Zero and every other negative value give 15000 ms.
  ex.timeout_ms = options.timeout == -1  ? 0
                  : options.timeout >= 1 ? SecondsToMs(options.timeout)
                                         : 15000;
  ex.follow_redirects = !options.no_redirect;
  ex.proxy = options.proxy;
  ex.max_body_bytes = BodyLimit(options);

  std::string headers = options.headers;
  if (options.complete_headers) {
    AddWhenMissing(headers, "Accept", "*/*");
    // Unless the caller gave one, the Referer is the requested address itself.
    AddWhenMissing(headers, "Referer", options.url);
    AddWhenMissing(headers, "Accept-Language", "zh-cn");
    AddWhenMissing(headers, "User-Agent", kUserAgentMsie9);
    if (ex.method == "POST")
      AddWhenMissing(headers, "Content-Type", "application/x-www-form-urlencoded");
  }
  if (options.normalise_header_names) headers = NormaliseHeaderNames(headers);
  if (!options.proxy.empty() && !options.proxy_user.empty()) {
    // Mode 1: Basic credentials for the proxy, sent to the proxy only (never to the server).
    if (options.proxy_auth_mode == 1) {
      ex.proxy_user = options.proxy_user;
      ex.proxy_password = options.proxy_password;
    } else {
      ex.server_user = options.proxy_user;
      ex.server_password = options.proxy_password;
    }
  }
  std::string_view cookies = CookieValue(options.cookies);
  // The Cookie header is placed first. A Cookie line in the caller's headers then overwrites its
  // value in place through SetHeader instead of adding a second one.
  if (!cookies.empty()) ex.headers.emplace_back("Cookie", std::string(cookies));
  for (auto& [name, value] : ParseHeaderBlock(headers, /*skip_keep_alive=*/true))
    SetHeader(ex.headers, std::move(name), std::move(value));
  ex.body = options.body_bytes.empty() ? options.body_text : options.body_bytes;
  ex.send_body = !ex.body.empty();

  HttpResult result = CurrentTransport().Perform(ex);
  if (!result.ok()) return {};
  options.status = result.status;
  options.response_headers = result.headers;
  // The cookies actually sent are passed, so merging adds back each sent cookie the server did not
  // set again.
  CollectCookies(options, cookies);
  return std::move(result.body);
}

std::string WebRequest(std::string_view url) {
  WebOptions options;
  options.url = std::string(url);
  return WebRequest(options);
}

std::string InetRequest(WebOptions& options) {
  options.response_cookies.clear();
  options.response_headers.clear();
  options.status = 0;
  auto parts = InetUrlParts(options.url);
  if (!parts) return {};

  HttpExchange ex;
  ex.method = MethodName(options.method, false);
  ex.url = WireUrl((parts->secure ? "https://" : "http://") + parts->host + ":" +
                   std::to_string(parts->port) + parts->object);
  // Unlike WebRequest, any value below 1 means the transport defaults.
  ex.timeout_ms = options.timeout >= 1 ? SecondsToMs(options.timeout) : 0;
  ex.follow_redirects = !options.no_redirect;
  ex.proxy = options.proxy;
  if (!options.proxy.empty() && !options.proxy_user.empty()) {
    ex.proxy_user = options.proxy_user;
    ex.proxy_password = options.proxy_password;
  }
  ex.max_body_bytes = BodyLimit(options);

  std::string headers =
      options.normalise_header_names ? NormaliseHeaderNames(options.headers) : options.headers;
  // The user agent belongs to the internet handle: the caller's, else MSIE 9.0.
  std::string agent(kUserAgentMsie9);
  // The agent is read before the defaults are added. SetHeader below then puts it in the list, so
  // this agent replaces any User-Agent line in the block.
  for (const auto& [name, value] : ParseHeaderBlock(headers, false))
    if (EqualsNoCase(name, "User-Agent")) agent = value;
  if (options.complete_headers) {
    // Seeding an empty block with an Accept line avoids a leading blank line; the Accept check
    // that follows then adds nothing.
    if (headers.empty()) headers = "Accept: */*";
    AddWhenMissing(headers, "Accept", "*/*");
    AddWhenMissing(headers, "Referer", options.url);
    AddWhenMissing(headers, "Accept-Language", "zh-cn");
    if (ex.method == "POST")
      AddWhenMissing(headers, "Content-Type", "application/x-www-form-urlencoded");
  }
  std::string_view cookies = CookieValue(options.cookies);
  if (!cookies.empty()) {
    // Appended last, this line overwrites a Cookie line in the caller's headers when the block is
    // parsed, which is the reverse of WebRequest.
    headers += "\r\nCookie: ";
    headers += cookies;
  }
  ex.headers = ParseHeaderBlock(headers, false);
  SetHeader(ex.headers, "User-Agent", agent);
  // A GET never carries a body here, even when one is given.
  if (ex.method != "GET") {
    ex.body = options.body_bytes.empty() ? options.body_text : options.body_bytes;
    ex.send_body = !ex.body.empty();
  }

  HttpResult result = CurrentTransport().Perform(ex);
  if (!result.ok()) return {};
  options.status = result.status;
  // Unlike WebRequest, the status line is kept as the first header line.
  options.response_headers = result.status_line + "\r\n" + result.headers;
  CollectCookies(options, cookies);
  return std::move(result.body);
}

std::string InetRequest(std::string_view url) {
  WebOptions options;
  options.url = std::string(url);
  return InetRequest(options);
}

namespace {
// The numbered text of a failed step.
const char* FailureText(HttpFailure failure) {
  // kRead and kTooLarge share one text; kNone gives an empty one.
  switch (failure) {
    case HttpFailure::kUnsupported:
      return "700 当前系统不支持WinHttp服务!";
    case HttpFailure::kBadUrl:
      return "701 解析URL地址失败!";
    case HttpFailure::kSession:
      return "702 创建WinHttp会话失败!";
    case HttpFailure::kConnect:
      return "703 创建WinHttp连接失败!";
    case HttpFailure::kOpenRequest:
      return "704 创建WinHttp请求失败!";
    case HttpFailure::kTimeouts:
      return "705 设置超时时间失败!";
    case HttpFailure::kSend:
      return "711 发送请求失败!";
    case HttpFailure::kReceive:
      return "712 服务器未响应!";
    case HttpFailure::kRead:
    case HttpFailure::kTooLarge:
      return "713 读取数据失败!";
    case HttpFailure::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string WinHttpTextRequest(WebOptions& options) {
  options.response_cookies.clear();
  options.response_headers.clear();
  options.response_bytes.clear();
  options.location.clear();
  options.status = 0;
  options.status_text.clear();
  if (!IsWebUrl(options.url)) {
    options.status_text = "701 解析URL地址失败!";
    return {};
  }

  HttpExchange ex;
  ex.method = MethodName(options.method, false);
  ex.url = WireUrl(options.url);
  // Any value below 1 gives 30000 ms.
  ex.timeout_ms = options.timeout < 1 ? 30000 : SecondsToMs(options.timeout);
  ex.follow_redirects = !options.no_redirect;
  ex.proxy = options.proxy;
  ex.max_body_bytes = BodyLimit(options);
  // Server and proxy credentials are passed only when both the user and the password are set.
  if (!options.server_user.empty() && !options.server_password.empty()) {
    ex.server_user = options.server_user;
    ex.server_password = options.server_password;
  }
  if (!options.proxy.empty() && !options.proxy_user.empty() && !options.proxy_password.empty()) {
    ex.proxy_user = options.proxy_user;
    ex.proxy_password = options.proxy_password;
  }

  // The trailing "\r\n" lets each added line start on its own line, since the lambda ends every
  // line with "\r\n"; the empty lines this leaves have no colon and are skipped.
  std::string headers = options.headers + "\r\n";
  if (options.complete_headers) {
    auto add = [&headers](std::string_view name, std::string_view value) {
      if (ContainsNoCase(headers, std::string(name) + ":")) return;
      headers += std::string(name) + ": " + std::string(value) + "\r\n";
    };
    add("User-Agent", kUserAgentTrident);
    add("Accept", "text/html, application/xhtml+xml, */*");
    add("Accept-Encoding", "identity");
    add("Accept-Language", "zh-cn");
    if (ex.method == "POST") add("Content-Type", "application/x-www-form-urlencoded");
    add("Cache-Control", "no-cache");
  }
  if (options.normalise_header_names) headers = NormaliseHeaderNames(headers);
  std::string_view cookies = TrimView(options.cookies);
  // Cookies are added only when no "Cookie:" text appears anywhere in the block. A value that
  // already starts with "Cookie:" is appended as it is.
  if (!cookies.empty() && !ContainsNoCase(headers, "Cookie:")) {
    headers += StartsWithNoCase(cookies, "Cookie:") ? "\r\n" : "\r\nCookie: ";
    headers += cookies;
    headers += "\r\n";
  }
  ex.headers = ParseHeaderBlock(headers, /*skip_keep_alive=*/true);
  ex.body = options.body_bytes.empty() ? options.body_text : options.body_bytes;
  ex.send_body = !ex.body.empty();

  HttpResult result = CurrentTransport().Perform(ex);
  if (!result.ok()) {
    options.status_text = FailureText(result.failure);
    return {};
  }

  options.status = result.status;
  options.response_headers = result.status_line + "\r\n" + result.headers;
  std::size_t space = result.status_line.find(' ');
  // The text after the first space, e.g. "HTTP/1.1 200 OK" gives "200 OK".
  options.status_text = space == std::string::npos ? "" : result.status_line.substr(space + 1);
  CollectCookies(options, CookieValue(options.cookies));
  for (const auto& line : SplitLines(result.headers))
    if (StartsWithNoCase(line, "Location:")) options.location = TrimView(line.substr(9));
  options.response_bytes = result.body;

  std::string charset = MetaCharset(result.body);
  // The charset is searched in the raw body bytes. If re-decoding a non-empty body gives nothing,
  // for instance for an unknown charset, the raw body is returned instead.
  if (!charset.empty() && !EqualsNoCase(charset, "gbk") && !EqualsNoCase(charset, "gb2312")) {
    auto decoded = StreamRecode(result.body, charset, "GBK");
    if (!decoded.empty() || result.body.empty()) return decoded;
  }
  return std::move(result.body);
}

HttpResult PlainGetExchange(std::string_view url, std::uint64_t max_body_bytes) {
  // A refused address yields a kBadUrl result without calling the transport.
  if (!IsWebUrl(url)) {
    HttpResult refused;
    refused.failure = HttpFailure::kBadUrl;
    return refused;
  }
  HttpExchange ex;
  ex.url = WireUrl(url);
  // Time-out, proxy and redirects keep the HttpExchange defaults: platform time-outs, no proxy,
  // redirects followed.
  ex.http10 = true;
  ex.headers = {{"Accept", "*/*"}, {"User-Agent", std::string(kUserAgentMsie6)}};
  ex.max_body_bytes = max_body_bytes;
  return CurrentTransport().Perform(ex);
}

std::string PlainGet(std::string_view url) {
  HttpResult result = PlainGetExchange(url, DownloadLimitBytes());
  if (!result.ok()) return {};
  return std::move(result.body);
}

std::string RandomOneLiner() {
  // An empty service address means no request. The answer is taken as UTF-8 and turned into GBK.
  std::string url = ServiceUrl(service::kOneLiner, "/api/za/yiyan.php");
  if (url.empty()) return {};
  return Utf8ToGbk(WebRequest(url));
}

// ---- Transport selection ---------------------------------------------------------------------

namespace {
// Not owned: whoever calls SetTransport keeps the object alive while it is set. Null selects
// PlatformTransport.
HttpTransport* g_transport = nullptr;
}

HttpTransport& CurrentTransport() { return g_transport ? *g_transport : PlatformTransport(); }

HttpTransport* SetTransport(HttpTransport* transport) {
  // The previous pointer is handed back so a caller can put it back afterwards.
  HttpTransport* previous = g_transport;
  g_transport = transport;
  return previous;
}

}  // namespace razi::web
