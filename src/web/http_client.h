// The plugin's four request facilities and the pieces they share.
//
// All four are synchronous and never throw: a failed request yields an empty result (and, for
// WinHttpTextRequest, a numbered error text in `status_text`). Only http and https addresses are
// fetched, server certificates are verified, and a body longer than the download limit
// (services.h) counts as a failed request. Texts are GBK; bodies are bytes as received.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/http_transport.h"

namespace razi::web {

// Request options of WebRequest, InetRequest and WinHttpTextRequest. Fields after "Results" are
// written by the request.
struct WebOptions {
  std::string url;
  // Index into GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE, CONNECT, PATCH (PATCH only for
  // WebRequest); anything else means GET.
  int method = 0;
  std::string body_text;   // sent as its GBK bytes
  std::string body_bytes;  // sent instead of body_text when not empty
  // Cookie header value "a=1; b=2" (a leading "Cookie:" is tolerated); empty = not given.
  std::string cookies;
  std::string headers;  // extra request headers, "Name: value" lines joined by "\r\n"
  bool no_redirect = false;
  std::string proxy;  // "host:port"
  std::string proxy_user, proxy_password;
  // WebRequest: with 1 the proxy credentials go to the proxy as Basic authorisation; with 0
  // they are credentials for the server instead.
  int proxy_auth_mode = 1;
  // Seconds. WebRequest: -1 platform defaults, >= 1 that many seconds, anything else 15.
  // WinHttpTextRequest: below 1 means 30. InetRequest: >= 1 that many, else platform defaults.
  int timeout = 0;
  bool merge_cookies = true;
  bool complete_headers = true;
  bool normalise_header_names = true;
  std::string server_user, server_password;  // WinHttpTextRequest: Basic server credentials
  std::uint64_t max_body_bytes = 0;          // 0: the download limit setting

  // Results.
  std::string response_cookies;
  std::string response_headers;  // "\r\n"-separated header lines
  int status = 0;                // numeric HTTP status (0 when no answer)
  std::string status_text;       // WinHttpTextRequest: "200 OK" or a numbered error text
  std::string location;          // WinHttpTextRequest: last "Location" header value
  std::string response_bytes;    // WinHttpTextRequest: the raw body
};

// WinHTTP request object semantics: default headers Accept, Referer, Accept-Language and the
// MSIE 9.0 user agent, 15-second time-out, redirects followed. Returns the body.
std::string WebRequest(WebOptions& options);
std::string WebRequest(std::string_view url);  // GET with every default
// WinINet semantics: host, port and object from the URL parts rules, the user agent from the
// caller's headers or MSIE 9.0. Returns the body.
std::string InetRequest(WebOptions& options);
std::string InetRequest(std::string_view url);
// WinHTTP API semantics; returns the body as text (re-decoded when a meta tag in its first 1024
// characters names a character set other than GBK), step failures as numbered texts.
std::string WinHttpTextRequest(WebOptions& options);
// A plain HTTP/1.0 GET with "Accept: */*" and the MSIE 6.0 user agent; the body or empty bytes.
std::string PlainGet(std::string_view url);
// The same request with a body limit of its own, answering the whole exchange (status, failure)
// so a caller can tell an unreachable address from a body that is too large. Anything but an
// http or https address fails as kBadUrl without a request.
HttpResult PlainGetExchange(std::string_view url, std::uint64_t max_body_bytes);

// The random one-liner ("随机一言"); empty when the service fails.
std::string RandomOneLiner();

// ---- Shared pieces ---------------------------------------------------------------------------

inline constexpr std::string_view kUserAgentMsie9 =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
inline constexpr std::string_view kUserAgentMsie6 =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr std::string_view kUserAgentTrident =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";

// Method name of an index (see WebOptions::method).
std::string MethodName(int method, bool allow_patch);

// Drops lines without ":", capitalises the first letter of the header name (of each
// "-"-separated word), joins the lines with "\r\n" (no trailing separator).
std::string NormaliseHeaderNames(std::string_view headers);

// "Name: value" pairs of a header block: "\r\n"-separated lines, names and values trimmed,
// lines without ":" skipped. A later header replaces an earlier one of the same name
// (case-insensitive) in place. With skip_keep_alive, "Connection: keep-alive" is left out.
std::vector<std::pair<std::string, std::string>> ParseHeaderBlock(std::string_view headers,
                                                                  bool skip_keep_alive);

// Cookies set by a response: the value of each "Set-Cookie:" line up to its first ";", trimmed,
// joined by "; ".
std::string ExtractCookies(std::string_view response_headers);
// The received cookies, then each sent cookie whose name was not received; "=deleted" cookies
// dropped, exact duplicates removed.
std::string MergeCookies(std::string_view sent, std::string_view received);

// Host (lower case), port and object name of a URL by the WinINet rules.
struct InetUrl {
  bool secure = false;
  std::string host;
  int port = 80;
  std::string object;
};
std::optional<InetUrl> InetUrlParts(std::string_view url);

// True for an http:// or https:// address (scheme in any case).
bool IsWebUrl(std::string_view url);
// The address as sent: UTF-8, with spaces, control characters and non-ASCII bytes
// percent-encoded.
std::string WireUrl(std::string_view gbk_url);

// The character set a page names in a meta tag within its first 1024 characters, or empty.
std::string MetaCharset(std::string_view gbk_text);

}  // namespace razi::web
