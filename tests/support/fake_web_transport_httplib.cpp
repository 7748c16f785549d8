// FakeWebService's connections on POSIX: cpp-httplib, plain or TLS with a self-signed certificate.
#include <httplib.h>

#include <stdexcept>
#include <thread>

#include "support/fake_web_transport.h"
#include "support/self_signed.h"

namespace razi::test {
namespace {

// A TLS server with a fresh self-signed certificate: no client trusts it.
std::unique_ptr<httplib::Server> MakeSelfSignedServer() {
  const SelfSignedCertificate certificate;
  auto server = std::make_unique<httplib::SSLServer>(certificate.Certificate(), certificate.Key());
  if (!server->is_valid()) throw std::runtime_error("openssl: no server context");
  return server;
}

void Handle(const FakeResponder& respond, const httplib::Request& req, httplib::Response& res) {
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

  const std::optional<FakeResponse> fixture = respond(record);
  if (!fixture) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  res.status = fixture->status;
  for (const auto& [name, value] : fixture->headers) res.headers.emplace(name, value);
  if (fixture->chunked) {
    auto body = std::make_shared<std::string>(fixture->body);
    res.set_chunked_content_provider(fixture->content_type,
                                     [body](std::size_t offset, httplib::DataSink& sink) {
                                       if (offset < body->size())
                                         sink.write(body->data() + offset, body->size() - offset);
                                       else
                                         sink.done();
                                       return true;
                                     });
  } else {
    res.set_content(fixture->body, fixture->content_type);
  }
}

}  // namespace

struct FakeWebTransport::Impl {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  FakeResponder respond;
};

FakeWebTransport::FakeWebTransport(bool tls, FakeResponder respond)
    : impl_(std::make_unique<Impl>()) {
  impl_->respond = std::move(respond);
  impl_->server = tls ? MakeSelfSignedServer() : std::make_unique<httplib::Server>();
  httplib::Server& server = *impl_->server;
  // Every path of every method (HEAD goes to the GET handler); the body is read before.
  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    Handle(impl->respond, req, res);
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake web service: no port");
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  // The socket already listens; wait for the accept loop so that stop() always reaches it.
  while (!server.is_running()) std::this_thread::yield();
}

FakeWebTransport::~FakeWebTransport() {
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace razi::test
