// The Windows transport: one WinHTTP session per exchange, used synchronously.
//
// WinHTTP is told to add nothing of its own: no user agent (the facility's "User-Agent" header
// is the one sent), no cookies kept between the steps of a redirect, no Windows logon
// credentials. It adds only Host and Content-Length. Certificates are always verified.
#include "web/http_transport.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace razi::web {
namespace {

constexpr DWORD kMaxRedirects = 10;
constexpr long kDefaultConnectMs = 60000;
constexpr long kDefaultReceiveMs = 30000;

struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Bytes to UTF-16 one to one (each byte its own code unit): the address is ASCII, and header
// bytes go out as they are given.
std::wstring Widen(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

// Back to bytes: code units below 256 are the bytes WinHTTP received; any other came from the
// system code page and goes back through it.
std::string Narrow(std::wstring_view wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (wchar_t c : wide) {
    if (static_cast<unsigned>(c) < 0x100) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    char buf[8];
    int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0)
      bytes.push_back('?');
    else
      bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

bool HasBreak(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

struct Target {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;  // path and query, without the fragment
  std::wstring user, password;
};

bool CrackTarget(std::wstring_view url, Target* target) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUserNameLength = static_cast<DWORD>(-1);
  parts.dwPasswordLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  std::wstring copy(url);
  if (!WinHttpCrackUrl(copy.c_str(), static_cast<DWORD>(copy.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (parts.lpszHostName == nullptr || parts.dwHostNameLength == 0) return false;
  target->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  target->host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target->port = parts.nPort;
  if (parts.lpszUrlPath != nullptr) target->object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo != nullptr)
    target->object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (auto hash = target->object.find(L'#'); hash != std::wstring::npos) target->object.erase(hash);
  if (target->object.empty() || target->object.front() != L'/') target->object.insert(0, L"/");
  if (parts.lpszUserName != nullptr)
    target->user.assign(parts.lpszUserName, parts.dwUserNameLength);
  if (parts.lpszPassword != nullptr)
    target->password.assign(parts.lpszPassword, parts.dwPasswordLength);
  return true;
}

// Follows the redirects of one request: whether one led away from the server it started at, and
// whether one named a scheme other than http or https.
struct RedirectWatch {
  Target start;
  bool left_server = false;
  bool other_scheme = false;
};

// The scheme of an address in lower case ("http"); empty for a relative one.
std::wstring SchemeOf(const std::wstring& location) {
  std::wstring scheme;
  for (wchar_t c : location) {
    if (c == L':') return scheme;
    const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    const bool other = (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
    if (!letter && !(other && !scheme.empty())) return {};
    scheme += static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  }
  return {};
}

bool SameServer(const Target& a, const Target& b) {
  if (a.secure != b.secure || a.port != b.port) return false;
  return CompareStringOrdinal(a.host.c_str(), static_cast<int>(a.host.size()), b.host.c_str(),
                              static_cast<int>(b.host.size()), TRUE) == CSTR_EQUAL;
}

void CALLBACK OnRedirect(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
  if (status != WINHTTP_CALLBACK_STATUS_REDIRECT || context == 0 || info == nullptr) return;
  auto* watch = reinterpret_cast<RedirectWatch*>(context);
  std::wstring location(static_cast<const wchar_t*>(info));
  if (length > 0 && length <= location.size()) location.resize(length);
  // A path of its own ("/x", not "//host/x") stays on the server.
  if (location.size() >= 1 && location[0] == L'/' && (location.size() < 2 || location[1] != L'/'))
    return;
  // Only web addresses are followed; WinHTTP itself does not refuse every other scheme (Wine's
  // takes "file:///x" for a path on the same server).
  if (const std::wstring scheme = SchemeOf(location);
      !scheme.empty() && scheme != L"http" && scheme != L"https") {
    watch->other_scheme = true;
    watch->left_server = true;
    return;
  }
  Target next;
  if (!CrackTarget(location, &next) || !SameServer(watch->start, next)) watch->left_server = true;
}

// True when the response challenges the target for Basic credentials.
bool AsksForBasic(HINTERNET request, DWORD target) {
  DWORD supported = 0, first = 0, asked = 0;
  return WinHttpQueryAuthSchemes(request, &supported, &first, &asked) && asked == target &&
         (supported & WINHTTP_AUTH_SCHEME_BASIC) != 0;
}

// A header of the response as text; empty when it is not there.
std::wstring QueryText(HINTERNET request, DWORD info) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  text.resize(size / sizeof(wchar_t));
  return text;
}

bool QueryNumber(HINTERNET request, DWORD info, DWORD* number) {
  DWORD size = sizeof *number;
  return WinHttpQueryHeaders(request, info | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, number, &size,
                             WINHTTP_NO_HEADER_INDEX) != FALSE;
}

// The raw header block minus its status line: each line ended by "\r\n", no empty lines.
std::string HeaderLines(std::string_view raw) {
  std::string lines;
  std::size_t pos = raw.find('\n');
  pos = pos == std::string_view::npos ? raw.size() : pos + 1;
  while (pos < raw.size()) {
    std::size_t end = raw.find('\n', pos);
    if (end == std::string_view::npos) end = raw.size();
    std::string_view line = raw.substr(pos, end - pos);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (!line.empty()) {
      lines.append(line);
      lines += "\r\n";
    }
    pos = end + 1;
  }
  return lines;
}

HttpFailure SendFailure(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return HttpFailure::kBadUrl;
    default:
      return HttpFailure::kSend;
  }
}

class WinHttpTransport final : public HttpTransport {
 public:
  HttpResult Perform(const HttpExchange& ex) override {
    HttpResult result;
    // The address must be plain ASCII without blanks or control characters.
    for (char c : ex.url) {
      auto u = static_cast<unsigned char>(c);
      if (u <= 0x20 || u >= 0x7f) return Fail(&result, HttpFailure::kBadUrl);
    }
    Target target;
    if (!CrackTarget(Widen(ex.url), &target)) return Fail(&result, HttpFailure::kBadUrl);

    // The user agent belongs to the session: the exchange's own, else none at all.
    std::wstring agent;
    bool has_agent = false;
    for (const auto& [name, value] : ex.headers) {
      if (EqualsNoCase(name, "User-Agent") && !HasBreak(value)) {
        agent = Widen(value);
        has_agent = true;
      }
    }
    // Only the proxy we are given; the system's proxy settings do not apply.
    std::wstring proxy = Widen(ex.proxy);
    Handle session(WinHttpOpen(
        has_agent ? agent.c_str() : nullptr,
        ex.proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
        ex.proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return Fail(&result, HttpFailure::kSession);

    const long connect_ms = ex.timeout_ms > 0 ? ex.timeout_ms : kDefaultConnectMs;
    const long receive_ms = ex.timeout_ms > 0 ? ex.timeout_ms : kDefaultReceiveMs;
    const int connect = static_cast<int>(std::min<long>(connect_ms, INT_MAX));
    const int receive = static_cast<int>(std::min<long>(receive_ms, INT_MAX));
    if (!WinHttpSetTimeouts(session.get(), connect, connect, receive, receive))
      return Fail(&result, HttpFailure::kTimeouts);

    Handle connection(WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
    if (!connection) return Fail(&result, HttpFailure::kConnect);

    std::wstring method = Widen(ex.method);
    // The address is already percent-encoded: sent exactly as given.
    DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
    if (target.secure) flags |= WINHTTP_FLAG_SECURE;
    Handle request(WinHttpOpenRequest(connection.get(), method.c_str(), target.object.c_str(),
                                      ex.http10 ? L"HTTP/1.0" : L"HTTP/1.1", WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) return Fail(&result, HttpFailure::kOpenRequest);
    HINTERNET h = request.get();
    if (!WinHttpSetTimeouts(h, connect, connect, receive, receive))
      return Fail(&result, HttpFailure::kTimeouts);

    // No cookie store between redirect steps; redirects as the facility asks, never from https
    // down to http, at most ten.
    DWORD disabled = WINHTTP_DISABLE_COOKIES;
    if (!ex.follow_redirects) disabled |= WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
    if (ex.follow_redirects) {
      DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
      WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
      DWORD max_redirects = kMaxRedirects;
      WinHttpSetOption(h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &max_redirects,
                       sizeof max_redirects);
    }
    // The Windows logon never answers a server's challenge on its own.
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    WinHttpSetOption(h, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);

    for (const auto& [name, value] : ex.headers) {
      // A line break inside a name or value would start a header of its own: not sent.
      if (HasBreak(name) || HasBreak(value) || name.empty()) continue;
      if (EqualsNoCase(name, "User-Agent")) continue;  // sent as the session's agent
      std::wstring line = Widen(name) + L": " + Widen(value);
      // Replacing with an empty value would remove the header instead of sending it empty.
      DWORD mode = value.empty() ? WINHTTP_ADDREQ_FLAG_ADD
                                 : WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE;
      WinHttpAddRequestHeaders(h, line.c_str(), static_cast<DWORD>(line.size()), mode);
    }

    // Proxy credentials go to the proxy only (WinHTTP keeps them out of an https tunnel): with
    // the first request where WinHTTP sends them unasked, else when the proxy asks.
    const bool proxy_credentials = !ex.proxy.empty() && !ex.proxy_user.empty();
    const std::wstring proxy_user = Widen(ex.proxy_user), proxy_password = Widen(ex.proxy_password);
    if (proxy_credentials) {
      WinHttpSetCredentials(h, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                            proxy_user.c_str(), proxy_password.c_str(), nullptr);
    }
    std::wstring server_user = Widen(ex.server_user), server_password = Widen(ex.server_password);
    if (server_user.empty()) {
      server_user = target.user;
      server_password = target.password;
    }

    const bool sends_body = ex.send_body || ex.method == "POST";
    RedirectWatch watch{target, false};
    WinHttpSetStatusCallback(h, &OnRedirect, WINHTTP_CALLBACK_FLAG_REDIRECT, 0);
    const auto watch_context = reinterpret_cast<DWORD_PTR>(&watch);
    bool answered_server = false, answered_proxy = false;
    for (;;) {
      void* body = sends_body && !ex.body.empty() ? const_cast<char*>(ex.body.data()) : nullptr;
      DWORD body_size = sends_body ? static_cast<DWORD>(ex.body.size()) : 0;
      if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, body_size, body_size,
                              watch_context))
        return Fail(&result, SendFailure(GetLastError()));
      if (!WinHttpReceiveResponse(h, nullptr) || watch.other_scheme)
        return Fail(&result, HttpFailure::kReceive);
      DWORD status = 0;
      if (!QueryNumber(h, WINHTTP_QUERY_STATUS_CODE, &status))
        return Fail(&result, HttpFailure::kReceive);
      result.status = static_cast<int>(status);
      // Each challenge is answered once, Basic only.
      if (status == HTTP_STATUS_PROXY_AUTH_REQ && proxy_credentials && !answered_proxy &&
          AsksForBasic(h, WINHTTP_AUTH_TARGET_PROXY) &&
          WinHttpSetCredentials(h, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                                proxy_user.c_str(), proxy_password.c_str(), nullptr)) {
        answered_proxy = true;
        DrainBody(h);
        continue;
      }
      // Server credentials only to the server they were given for, not to one a redirect led
      // to.
      if (status == HTTP_STATUS_DENIED && !server_user.empty() && !answered_server &&
          !watch.left_server && AsksForBasic(h, WINHTTP_AUTH_TARGET_SERVER) &&
          WinHttpSetCredentials(h, WINHTTP_AUTH_TARGET_SERVER, WINHTTP_AUTH_SCHEME_BASIC,
                                server_user.c_str(), server_password.c_str(), nullptr)) {
        answered_server = true;
        DrainBody(h);
        continue;
      }
      break;
    }

    std::wstring version = QueryText(h, WINHTTP_QUERY_VERSION);
    std::wstring text = QueryText(h, WINHTTP_QUERY_STATUS_TEXT);
    result.status_line =
        Narrow(version.empty() ? L"HTTP/1.1" : version) + " " + std::to_string(result.status);
    if (!text.empty()) {
      result.status_line += ' ';
      result.status_line += Narrow(text);
    }
    result.headers = HeaderLines(Narrow(QueryText(h, WINHTTP_QUERY_RAW_HEADERS_CRLF)));

    // A declared length over the limit fails before anything is read.
    DWORD declared = 0;
    if (QueryNumber(h, WINHTTP_QUERY_CONTENT_LENGTH, &declared) && ex.method != "HEAD" &&
        declared > ex.max_body_bytes)
      return Fail(&result, HttpFailure::kTooLarge);
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(h, &available)) return Fail(&result, HttpFailure::kRead);
      if (available == 0) break;
      if (result.body.size() + available > ex.max_body_bytes)
        return Fail(&result, HttpFailure::kTooLarge);
      std::size_t at = result.body.size();
      result.body.resize(at + available);
      DWORD read = 0;
      if (!WinHttpReadData(h, result.body.data() + at, available, &read))
        return Fail(&result, HttpFailure::kRead);
      result.body.resize(at + read);
      if (read == 0) break;
    }
    return result;
  }

 private:
  static HttpResult Fail(HttpResult* result, HttpFailure failure) {
    result->failure = failure;
    result->body.clear();
    return std::move(*result);
  }

  // Reads and drops the rest of a response so the request can be sent again.
  static void DrainBody(HINTERNET h) {
    char buf[4096];
    for (int rounds = 0; rounds < 256; ++rounds) {
      DWORD read = 0;
      if (!WinHttpReadData(h, buf, sizeof buf, &read) || read == 0) return;
    }
  }
};

}  // namespace

HttpTransport& PlatformTransport() {
  static WinHttpTransport transport;
  return transport;
}

}  // namespace razi::web
