#include "support/fake_web_service.h"

#include <httplib.h>

#include <stdexcept>

#include "support/self_signed.h"

namespace razi::test {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A TLS server with a fresh self-signed certificate: no client trusts it.
std::unique_ptr<httplib::Server> MakeSelfSignedServer() {
  const SelfSignedCertificate certificate;
  auto server = std::make_unique<httplib::SSLServer>(certificate.Certificate(), certificate.Key());
  if (!server->is_valid()) throw std::runtime_error("openssl: no server context");
  return server;
}

}  // namespace

std::string RecordedRequest::Path() const { return target.substr(0, target.find('?')); }

std::string RecordedRequest::Query() const {
  std::size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return v;
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return true;
  return false;
}

std::string RecordedRequest::HeaderSpelling(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return n;
  return {};
}

FakeWebService::FakeWebService(Tls tls) : tls_(tls == Tls::kSelfSigned) {
  server_ = tls_ ? MakeSelfSignedServer() : std::make_unique<httplib::Server>();
  // Every path of every method (HEAD goes to the GET handler); the body is read before.
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    Handle(&req, &res);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake web service: no port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // The socket already listens; wait for the accept loop so that stop() always reaches it.
  while (!server_->is_running()) std::this_thread::yield();
}

FakeWebService::~FakeWebService() {
  ReleaseStalls();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeWebService::BaseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeWebService::Answer(const std::string& path, FakeResponse response) {
  std::lock_guard lock(mutex_);
  fixtures_[path] = std::move(response);
}

void FakeWebService::AnswerText(const std::string& path, std::string body, int status) {
  FakeResponse response;
  response.status = status;
  response.body = std::move(body);
  Answer(path, std::move(response));
}

void FakeWebService::AnswerDate(const std::string& path, std::string http_date) {
  FakeResponse response;
  response.headers = {{"Date", std::move(http_date)}};
  Answer(path, std::move(response));
}

std::vector<RecordedRequest> FakeWebService::TakeFetches() {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> out;
  for (std::size_t i = fetches_taken_; i < requests_.size(); ++i)
    if (requests_[i].Path() != "/") out.push_back(requests_[i]);
  fetches_taken_ = requests_.size();
  return out;
}

std::vector<RecordedRequest> FakeWebService::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeWebService::ReleaseStalls() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  released_cv_.notify_all();
}

int FakeWebService::StalledCount() const {
  std::lock_guard lock(mutex_);
  return stalled_;
}

void FakeWebService::Handle(const void* request, void* response) {
  const auto& req = *static_cast<const httplib::Request*>(request);
  auto& res = *static_cast<httplib::Response*>(response);
  RecordedRequest record;
  record.method = req.method;
  record.target = req.target;
  record.version = req.version;
  record.body = req.body;
  for (const auto& [name, value] : req.headers) {
    // cpp-httplib adds the peer's address as a header of its own; it was not sent.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT")
      continue;
    record.headers.emplace_back(name, value);
  }

  FakeResponse fixture;
  bool found = false;
  {
    std::unique_lock lock(mutex_);
    requests_.push_back(record);
    auto it = fixtures_.find(record.Path());
    if (it != fixtures_.end()) {
      fixture = it->second;
      found = true;
    }
    if (found && fixture.stall) {
      ++stalled_;
      released_cv_.wait(lock, [this] { return released_; });
      --stalled_;
    }
  }
  if (!found) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  res.status = fixture.status;
  for (const auto& [name, value] : fixture.headers) res.headers.emplace(name, value);
  if (fixture.chunked) {
    auto body = std::make_shared<std::string>(fixture.body);
    res.set_chunked_content_provider(fixture.content_type,
                                     [body](std::size_t offset, httplib::DataSink& sink) {
                                       if (offset < body->size())
                                         sink.write(body->data() + offset, body->size() - offset);
                                       else
                                         sink.done();
                                       return true;
                                     });
  } else {
    res.set_content(fixture.body, fixture.content_type);
  }
}

}  // namespace razi::test
