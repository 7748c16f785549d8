// The settings panel's loopback server over cpp-httplib, and the browser opener (xdg-open).
#include <spawn.h>
#include <sys/wait.h>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/local_http_server.h"

extern char** environ;

namespace razi::platform {

namespace {

class HttplibServer final : public LocalHttpServer {
 public:
  ~HttplibServer() override { Stop(); }

  int Start(HttpHandler handler, int wanted_port) override {
    handler_ = std::move(handler);
    auto serve = [this](const httplib::Request& in, httplib::Response& out) {
      HttpRequest request;
      request.method = in.method;
      const auto question = in.target.find('?');
      request.path = in.target.substr(0, question);
      request.query =
          question == std::string::npos ? std::string() : in.target.substr(question + 1);
      for (const auto& header : in.headers)
        request.headers.emplace_back(header.first, header.second);
      request.body = in.body;
      HttpResponse response = handler_(request);
      out.status = response.status;
      for (const auto& [name, value] : response.headers) out.set_header(name, value);
      out.set_content(response.body, response.content_type);
    };
    server_.Get(".*", serve);
    server_.Post(".*", serve);
    server_.Put(".*", serve);
    server_.Delete(".*", serve);
    server_.Patch(".*", serve);
    server_.Options(".*", serve);
    server_.set_payload_max_length(4u << 20);
    server_.set_keep_alive_timeout(2);
    int port = wanted_port;
    if (wanted_port == 0) {
      port = server_.bind_to_any_port("127.0.0.1");
    } else if (!server_.bind_to_port("127.0.0.1", wanted_port)) {
      port = 0;
    }
    if (port <= 0) return 0;
    listener_ = std::thread([this] {
      server_.listen_after_bind();
      listener_ended_ = true;
    });
    // Until the listener runs, stop() would not reach it: wait for it to be up.
    while (!server_.is_running() && !listener_ended_) std::this_thread::yield();
    return port;
  }

  void Stop() override {
    server_.stop();
    if (listener_.joinable()) listener_.join();
  }

 private:
  httplib::Server server_;
  HttpHandler handler_;
  std::thread listener_;
  std::atomic<bool> listener_ended_{false};
};

}  // namespace

std::unique_ptr<LocalHttpServer> CreateLocalHttpServer() {
  return std::make_unique<HttplibServer>();
}

bool OpenInBrowser(const std::string& url) {
  // A shell starts xdg-open in the background and ends at once, so it is waited for here and
  // no thread of the library is left waiting for the browser (some xdg-open fallbacks last as
  // long as the browser, and the library may be unloaded before). The address is an argument,
  // never part of the command.
  std::string shell = "/bin/sh", option = "-c", name = "sh";
  std::string command = "command -v xdg-open >/dev/null 2>&1 || exit 127; xdg-open \"$1\" &";
  char* argv[] = {
      shell.data(), option.data(), command.data(), name.data(), const_cast<char*>(url.c_str()),
      nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace razi::platform
