// The Linux transport: one libcurl easy handle per exchange.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "web/http_transport.h"

namespace razi::web {
namespace {

// Shared by the header and body callbacks: too_large tells the size limit apart from other write
// errors, got_status records that some status line arrived.
struct Collector {
  HttpResult* result = nullptr;
  std::uint64_t limit = 0;
  bool too_large = false;
  bool got_status = false;
};

// Called once per header line, the status line and the blank line ending each block included; CR
// and LF are cut and the other headers are kept CRLF-joined. Returning the full size lets the
// transfer go on.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* c = static_cast<Collector*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response begins (a redirect step or an interim answer): only the last one counts.
    c->result->status_line = line;
    c->result->headers.clear();
    c->got_status = true;
  } else if (!line.empty()) {
    c->result->headers += line;
    c->result->headers += "\r\n";
  }
  return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* c = static_cast<Collector*>(user);
  std::size_t n = size * count;
  // With limit 100, a 90-byte body and a 20-byte chunk, 110 > 100: too_large is set and 0
  // returned, libcurl fails with CURLE_WRITE_ERROR, and Perform turns that into kTooLarge.
  if (c->result->body.size() + n > c->limit) {
    c->too_large = true;
    return 0;  // stops the transfer
  }
  c->result->body.append(data, n);
  return n;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// Compares names with ASCII case folding, so "content-type" matches "Content-Type"; values are not
// looked at.
bool HasHeader(const HttpExchange& ex, std::string_view name) {
  for (const auto& [n, v] : ex.headers) {
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i) {
      char a = n[i], b = name[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      same = a == b;
    }
    if (same) return true;
  }
  return false;
}

class CurlTransport final : public HttpTransport {
 public:
  HttpResult Perform(const HttpExchange& ex) override {
    static std::once_flag init_once;
    std::call_once(init_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HttpResult result;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
      result.failure = HttpFailure::kSession;
      return result;
    }
    CURL* h = easy.get();
    Collector collector{&result, ex.max_body_bytes, false, false};

    curl_easy_setopt(h, CURLOPT_URL, ex.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects stay on the web, and an https request is never redirected down to http.
    std::string scheme = ex.url.substr(0, 6);
    for (char& c : scheme) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    bool secure = scheme == "https:";
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                     ex.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, ex.follow_redirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &collector);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &collector);
    // libcurl refuses a body whose announced length is already over the limit
    // (CURLE_FILESIZE_EXCEEDED); OnBody still bounds bodies of unknown length.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ex.max_body_bytes));

    // Time-outs: connecting, and the longest silence of the server while answering.
    long connect_ms = ex.timeout_ms > 0 ? ex.timeout_ms : 60000;
    // timeout_ms 2500 gives 2500 ms to connect and a 3 s silence bound (rounded up); 0 or less
    // gives 60000 ms and 30 s.
    long silence_s = ex.timeout_ms > 0 ? (ex.timeout_ms + 999) / 1000 : 30;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    // Below 1 byte per second for silence_s seconds the transfer stops; a server that keeps
    // trickling data meets no total bound.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, silence_s);

    // Only the proxy we are given; the environment's proxy variables do not apply.
    std::string proxy = ex.proxy.empty() ? std::string() : "http://" + ex.proxy;
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    if (!ex.proxy.empty() && !ex.proxy_user.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, ex.proxy_user.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, ex.proxy_password.c_str());
    }
    if (!ex.server_user.empty()) {
      // libcurl picks Basic or Digest from what the server asks for.
      curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
      curl_easy_setopt(h, CURLOPT_USERNAME, ex.server_user.c_str());
      curl_easy_setopt(h, CURLOPT_PASSWORD, ex.server_password.c_str());
    }

    // Any POST sends a body, and so does another method with send_body: a PUT with a body goes
    // through CUSTOMREQUEST with POSTFIELDS.
    bool sends_body = ex.send_body || ex.method == "POST";
    if (ex.method == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (ex.method == "POST") {
      // POST proper, so that a 301/302/303 continues as GET as browsers do.
      curl_easy_setopt(h, CURLOPT_POST, 1L);
    } else if (ex.method == "GET" && !sends_body) {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, ex.method.c_str());
    }
    if (sends_body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ex.body.size()));
      // POSTFIELDS does not copy, so ex.body must stay unchanged until curl_easy_perform returns.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, ex.body.data());
    }

    curl_slist* raw = nullptr;
    for (const auto& [name, value] : ex.headers) {
      // A line break inside a name or value would start a header of its own: not sent.
      if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos ||
          value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        continue;
      // libcurl sends "Name;" as a header with an empty value, while "Name:" would remove the
      // header.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      raw = curl_slist_append(raw, line.c_str());
    }
    // Nothing of libcurl's own: no Accept, no form Content-Type, no "Expect: 100-continue".
    if (!HasHeader(ex, "Accept")) raw = curl_slist_append(raw, "Accept:");
    if (!HasHeader(ex, "Expect")) raw = curl_slist_append(raw, "Expect:");
    if (sends_body && !HasHeader(ex, "Content-Type")) raw = curl_slist_append(raw, "Content-Type:");
    // Owned from here, so the list outlives curl_easy_perform and is freed on both return paths.
    std::unique_ptr<curl_slist, SlistDeleter> header_list(raw);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());

    CURLcode code = curl_easy_perform(h);
    long status = 0;
    // Read on failure too: the last response's code, or 0 when none arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    if (code == CURLE_OK) return result;

    curl_off_t connect_time = 0;
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connect_time);
    // A failed exchange never returns a partial body.
    result.body.clear();
    switch (code) {
      case CURLE_UNSUPPORTED_PROTOCOL:
      case CURLE_URL_MALFORMAT:
        result.failure = HttpFailure::kBadUrl;
        break;
      case CURLE_FILESIZE_EXCEEDED:
        result.failure = HttpFailure::kTooLarge;
        break;
      case CURLE_WRITE_ERROR:
        result.failure = collector.too_large ? HttpFailure::kTooLarge : HttpFailure::kRead;
        break;
      default:
        // A status line with a nonzero code means the answer had begun: kRead. Otherwise a made
        // connection followed by a time-out or broken receive gives kReceive, and the rest, such
        // as an unresolved host, kSend.
        if (collector.got_status && result.status != 0)
          result.failure = HttpFailure::kRead;
        else if (connect_time > 0 &&
                 (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_RECV_ERROR ||
                  code == CURLE_GOT_NOTHING || code == CURLE_PARTIAL_FILE))
          result.failure = HttpFailure::kReceive;
        else
          result.failure = HttpFailure::kSend;
        break;
    }
    return result;
  }
};

}  // namespace

HttpTransport& PlatformTransport() {
  // One transport for the process; every call builds and frees its own handle.
  static CurlTransport transport;
  return transport;
}

}  // namespace razi::web
