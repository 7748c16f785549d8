// The settings panel's loopback server over Winsock, and the browser opener (ShellExecute).
// One thread accepts; each connection is served on a thread of its own, one request per
// connection ("Connection: close"), which is all the panel's page needs.
// winsock2.h must come before windows.h, and shellapi.h after it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <atomic>
#include <cctype>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/local_http_server.h"

namespace razi::platform {

namespace {

// Any status not listed gets the generic phrase "Status".
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 410:
      return "Gone";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    default:
      return "Status";
  }
}

bool SendAll(SOCKET socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // At most 1 MiB goes into each send, which keeps the length within the int that send takes.
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 1 << 20));
    const int n = send(socket, bytes.data() + sent, chunk, 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Content-Length comes from the body size, and "Connection: close" matches the single request
// read. The handler's headers follow the fixed ones.
std::string Serialise(const HttpResponse& response) {
  std::string out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
  out += "Content-Type: " + response.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  out += response.body;
  return out;
}

class WinsockServer final : public LocalHttpServer {
 public:
  ~WinsockServer() override { Stop(); }

  int Start(HttpHandler handler, int port) override {
    handler_ = std::move(handler);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    // This is set right after a successful WSAStartup, so Stop calls WSACleanup once even when a
    // later step of Start fails.
    started_ = true;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener_ == INVALID_SOCKET) return 0;
    BOOL exclusive = TRUE;
    // SO_EXCLUSIVEADDRUSE keeps another socket from binding the same loopback port alongside this
    // one.
    setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port of 0 lets the system choose one. getsockname below reads back the port actually
    // bound.
    address.sin_port = htons(static_cast<u_short>(port));
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, SOMAXCONN) != 0) {
      closesocket(listener_);
      listener_ = INVALID_SOCKET;
      return 0;
    }
    int size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    // The thread gets the socket itself: Stop() closes it from another thread, and the member
    // is not read by two threads at once.
    acceptor_ = std::thread([this, listener = listener_] { AcceptLoop(listener); });
    return ntohs(address.sin_port);
  }

  void Stop() override {
    // This is set before the listener is closed, so the accept that then fails ends the loop
    // instead of retrying.
    stopping_ = true;
    if (listener_ != INVALID_SOCKET) {
      closesocket(listener_);
      listener_ = INVALID_SOCKET;
    }
    // Once the acceptor is joined, no connection can be added, so the list moved out below is
    // complete.
    if (acceptor_.joinable()) acceptor_.join();
    std::list<Connection> connections;
    {
      // Only sockets still open: a closed socket's number may already belong to another
      // socket of the process (a web request's, a new connection's).
      std::lock_guard lock(mutex_);
      // Shutting down each open socket makes a thread blocked in recv or send return, so it
      // reaches its end.
      for (Connection& c : connections_)
        if (c.socket != INVALID_SOCKET) shutdown(c.socket, SD_BOTH);
      connections.splice(connections.end(), connections_);
    }
    // Threads are joined outside the lock because each Serve takes mutex_ before ending. Joining
    // while holding the lock would deadlock.
    for (Connection& c : connections)
      if (c.thread.joinable()) c.thread.join();
    if (started_) {
      WSACleanup();
      started_ = false;
    }
  }

 private:
  struct Connection {
    SOCKET socket = INVALID_SOCKET;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void AcceptLoop(SOCKET listener) {
    while (!stopping_) {
      SOCKET client = accept(listener, nullptr, nullptr);
      if (client == INVALID_SOCKET) {
        if (stopping_) break;
        continue;
      }
      // A client silent for 10 seconds makes recv fail, so an idle connection cannot hold its
      // thread forever.
      DWORD timeout_ms = 10000;
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
                 sizeof timeout_ms);
      std::lock_guard lock(mutex_);
      // Finished connections are joined and dropped before a new one is added.
      ReapLocked();
      connections_.emplace_back();
      Connection& connection = connections_.back();
      connection.socket = client;
      // The thread keeps a reference to its list element. std::list moves no element on insert,
      // erase or splice, and an element is erased only after its thread is joined.
      connection.thread = std::thread([this, &connection] { Serve(connection); });
    }
  }

  void Serve(Connection& connection) {
    HttpRequest request;
    int error_status = 0;
    // On a false result, a nonzero error_status is answered with a bodiless response of that
    // status. Otherwise the connection closes without a reply.
    if (ReadHttpRequest(
            [socket = connection.socket](char* buffer, int size) {
              return recv(socket, buffer, size, 0);
            },
            request, error_status)) {
      HttpResponse response = handler_(request);
      SendAll(connection.socket, Serialise(response));
    } else if (error_status != 0) {
      HttpResponse response;
      response.status = error_status;
      SendAll(connection.socket, Serialise(response));
    }
    // The socket is closed and marked INVALID_SOCKET in one locked step, so Stop sees either an
    // open socket or none.
    std::lock_guard lock(mutex_);
    shutdown(connection.socket, SD_SEND);
    closesocket(connection.socket);
    connection.socket = INVALID_SOCKET;
    // done is set last, so the reaper joins only a thread whose work is over. join waits out its
    // return.
    connection.done = true;
  }

  // Joins the connections that have ended. Under the lock.
  void ReapLocked() {
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->done) {
        if (it->thread.joinable()) it->thread.join();
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }

  HttpHandler handler_;
  SOCKET listener_ = INVALID_SOCKET;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;
  std::mutex mutex_;
  std::list<Connection> connections_;
};

}  // namespace

std::unique_ptr<LocalHttpServer> CreateLocalHttpServer() {
  return std::make_unique<WinsockServer>();
}

bool OpenInBrowser(const std::string& url) {
  const std::wstring wide(url.begin(), url.end());  // the panel's address is ASCII
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace razi::platform
