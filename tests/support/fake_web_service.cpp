/*
 * Keeps FakeWebService's fixtures and record of requests, and hands the transport a callback,
 * Respond, that the transport's serving threads call for each request. Respond records the request
 * under mutex_, looks up a fixture by the target's path and, for a stalling fixture, waits on
 * released_cv_ until ReleaseStalls sets released_. That flag is set true and never cleared here,
 * so after one release every later stall answers at once. The destructor releases stalls before it
 * destroys the transport. TakeFetches keeps a cursor into requests_ so that each call returns only
 * the newer requests.
 */
#include "support/fake_web_service.h"

#include "support/fake_web_transport.h"

namespace razi::test {
namespace {

// ASCII-only case folding: only A to Z are lowered and other bytes compare as they are, so
// "content-TYPE" matches "Content-Type". Names of different length never match.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Without "?" find gives npos and substr(0, npos) keeps the whole target, so "/a?b=1" gives "/a"
// and "/a" stays "/a".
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
  transport_ = std::make_unique<FakeWebTransport>(
      tls_, [this](const RecordedRequest& request) { return Respond(request); });
  port_ = transport_->Port();
}

FakeWebService::~FakeWebService() {
  // Stalls go first: destroying the transport waits for its serving threads, and one held in
  // Respond would wait forever.
  ReleaseStalls();
  transport_.reset();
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
  // The cursor moves past every request seen, skipped "/" ones included, so they never come back
  // in a later call.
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

std::optional<FakeResponse> FakeWebService::Respond(const RecordedRequest& request) {
  std::unique_lock lock(mutex_);
  requests_.push_back(request);
  auto it = fixtures_.find(request.Path());
  if (it == fixtures_.end()) return std::nullopt;
  // A copy, so the wait below can drop the lock while Answer() replaces the same path's fixture
  // without changing this answer.
  FakeResponse fixture = it->second;
  if (fixture.stall) {
    ++stalled_;
    // The wait releases mutex_, so other requests, Answer() and StalledCount() go on meanwhile.
    released_cv_.wait(lock, [this] { return released_; });
    --stalled_;
  }
  return fixture;
}

}  // namespace razi::test
