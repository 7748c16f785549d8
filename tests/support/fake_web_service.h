// A web service on 127.0.0.1 for tests: answers each path from fixtures and records every
// request. Started on a free port by the constructor, stopped by the destructor.
//
//   FakeWebService web;
//   web.Answer("/api/x.php", {.body = R"({"code":200})"});
//   ... request web.Url("/api/x.php?a=1") ...
//   EXPECT_EQ(web.Requests()[0].Query(), "a=1");
//
// A fixture may stall: its answer waits until ReleaseStalls() (or the end of the service), so a
// client's time-out can be tested without the test sleeping. With Tls::kSelfSigned the service
// speaks HTTPS with a certificate generated at start that no client trusts (POSIX only).
//
// The fixtures and the record are portable; the connections are served by a transport of each
// platform (fake_web_transport.h).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace razi::test {

class FakeWebTransport;

struct FakeResponse {
  int status = 200;
  std::string body;
  std::string content_type = "text/plain; charset=utf-8";
  // Extra headers, in order; a name may repeat (Set-Cookie).
  std::vector<std::pair<std::string, std::string>> headers;
  bool stall = false;    // answer only after ReleaseStalls()
  bool chunked = false;  // send the body without a Content-Length
};

struct RecordedRequest {
  std::string method;
  std::string target;   // path and query as sent, still percent-encoded
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent (sorted by name)
  std::string body;

  std::string Path() const;   // target before "?"
  std::string Query() const;  // target after "?", empty without one
  // Value of the first header of that name (case-insensitive); empty when missing.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // The name exactly as the client spelled it; empty when missing.
  std::string HeaderSpelling(std::string_view name) const;
};

class FakeWebService {
 public:
  enum class Tls { kNone, kSelfSigned };
  explicit FakeWebService(Tls tls = Tls::kNone);
  ~FakeWebService();
  FakeWebService(const FakeWebService&) = delete;
  FakeWebService& operator=(const FakeWebService&) = delete;

  // "http://127.0.0.1:port" (https for TLS), no trailing "/".
  std::string BaseUrl() const;
  std::string Url(std::string_view path_and_query) const {
    return BaseUrl() + std::string(path_and_query);
  }
  int Port() const { return port_; }

  // Fixture for a path (the part before "?"), any method. Unknown paths answer 404.
  void Answer(const std::string& path, FakeResponse response);
  void AnswerText(const std::string& path, std::string body, int status = 200);
  // An empty answer whose "Date" header the network clock reads, e.g.
  // AnswerDate("/", "Tue, 21 Nov 2023 06:05:30 GMT").
  void AnswerDate(const std::string& path, std::string http_date);

  std::vector<RecordedRequest> Requests() const;
  // The requests since the last call, without the time service's (path "/").
  std::vector<RecordedRequest> TakeFetches();
  // Lets every stalled answer go (also done by the destructor).
  void ReleaseStalls();
  // Number of requests currently held by a stall.
  int StalledCount() const;

 private:
  // Records a request and finds its fixture, waiting while it stalls; nullopt for an unknown path
  // (answered 404).
  std::optional<FakeResponse> Respond(const RecordedRequest& request);

  std::unique_ptr<FakeWebTransport> transport_;
  int port_ = 0;
  bool tls_ = false;
  mutable std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  int stalled_ = 0;
  std::map<std::string, FakeResponse> fixtures_;
  std::vector<RecordedRequest> requests_;
  std::size_t fetches_taken_ = 0;
};

}  // namespace razi::test
