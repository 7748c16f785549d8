// The settings panel's loopback server over the system's sockets (see local_http_server.h).
//
// One thread accepts and reads: every connection is non-blocking and read as its bytes arrive,
// so a connection that sends slowly, or nothing, holds no thread and delays no other. A whole
// request goes to the handler threads, which answer it and close the connection.
#if defined(_WIN32)
// winsock2.h must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/local_http_server.h"

namespace razi::platform {

namespace {

// ---- The few socket calls that differ ---------------------------------------------------------
#if defined(_WIN32)
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
using PollEntry = WSAPOLLFD;
void CloseSocket(Socket s) { closesocket(s); }
bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
bool Interrupted() { return WSAGetLastError() == WSAEINTR; }
int PollSockets(std::vector<PollEntry>& entries, int milliseconds) {
  return WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), milliseconds);
}
void NonBlocking(Socket s) {
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
}
void BlockingWithTimeOut(Socket s, std::int64_t milliseconds) {
  u_long off = 0;
  ioctlsocket(s, FIONBIO, &off);
  const DWORD timeout = static_cast<DWORD>(milliseconds);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
}
void ShutdownSending(Socket s) { shutdown(s, SD_SEND); }
constexpr int kSendFlags = 0;
struct Sockets {
  Sockets() {
    WSADATA data;
    up = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~Sockets() {
    if (up) WSACleanup();
  }
  bool up = false;
};
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
using PollEntry = pollfd;
void CloseSocket(Socket s) { close(s); }
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }
bool Interrupted() { return errno == EINTR; }
int PollSockets(std::vector<PollEntry>& entries, int milliseconds) {
  return poll(entries.data(), entries.size(), milliseconds);
}
void NonBlocking(Socket s) {
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
  fcntl(s, F_SETFD, FD_CLOEXEC);
}
void BlockingWithTimeOut(Socket s, std::int64_t milliseconds) {
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK);
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
  timeout.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}
void ShutdownSending(Socket s) { shutdown(s, SHUT_WR); }
constexpr int kSendFlags = MSG_NOSIGNAL;  // a client gone first must not end the process
struct Sockets {
  bool up = true;
};
#endif

// How often the reading thread looks at the deadlines and at Stop when nothing arrives.
constexpr int kTickMilliseconds = 50;
// After a refusal the connection is read a little longer and what comes is dropped, so that the
// refusal is not lost to a reset for bytes the client had sent already.
constexpr std::int64_t kLingerMs = 2000;
constexpr std::size_t kLingerBytes = 1u << 20;

Socket Listen(int port, int& bound_port) {
  Socket listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == kNoSocket) return kNoSocket;
#if defined(_WIN32)
  BOOL exclusive = TRUE;  // no other program may bind the same port beside it
  setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
#else
  int reuse = 1;  // a given port can be taken again while closed connections linger
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
#endif
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0) {
    CloseSocket(listener);
    return kNoSocket;
  }
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  bound_port = ntohs(address.sin_port);
  NonBlocking(listener);
  return listener;
}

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
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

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

std::string Refusal(int status) {
  HttpResponse response;
  response.status = status;
  response.body = ReasonPhrase(status);
  return Serialise(response);
}

using TimePoint = std::int64_t;

class SocketServer final : public LocalHttpServer {
 public:
  explicit SocketServer(LocalHttpLimits limits) : limits_(std::move(limits)) {
    if (!limits_.clock) limits_.clock = &SteadyMilliseconds;
    limits_.handler_threads = std::max(1, limits_.handler_threads);
    limits_.max_connections = std::max<std::size_t>(1, limits_.max_connections);
  }
  ~SocketServer() override { Stop(); }

  int Start(HttpHandler handler, int port) override {
    handler_ = std::move(handler);
    sockets_ = std::make_unique<Sockets>();
    if (!sockets_->up) return 0;
    int bound = 0;
    listener_ = Listen(port, bound);
    if (listener_ == kNoSocket) return 0;
    for (int i = 0; i < limits_.handler_threads; ++i)
      answerers_.emplace_back([this] { AnswerLoop(); });
    reader_ = std::thread([this] { ReadLoop(); });
    return bound;
  }

  void Stop() override {
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
    {
      std::lock_guard lock(mutex_);
      work_ready_.notify_all();
    }
    for (std::thread& answerer : answerers_) answerer.join();
    answerers_.clear();
    for (Reading& connection : reading_) CloseSocket(connection.socket);
    reading_.clear();
    for (Whole& whole : queue_) CloseSocket(whole.socket);
    queue_.clear();
    if (listener_ != kNoSocket) {
      CloseSocket(listener_);
      listener_ = kNoSocket;
    }
    sockets_.reset();
  }

 private:
  // A connection whose request is still arriving; only the reading thread touches these.
  struct Reading {
    Socket socket = kNoSocket;
    TimePoint started = 0, last_byte = 0, head_ended = 0, refused_at = 0;
    std::string data;
    bool head_done = false;
    bool refused = false;  // answered with a refusal, lingering
    std::size_t dropped = 0;
    std::uint64_t body_length = 0;  // announced; never above the limit once the head is read
    HttpRequest request;
  };
  // A whole request waiting for a handler thread.
  struct Whole {
    Socket socket = kNoSocket;
    HttpRequest request;
  };

  // Sends a refusal without waiting (it is small), and closes the connection.
  static void Refuse(Socket socket, int status) {
    const std::string bytes = Refusal(status);
    send(socket, bytes.data(), static_cast<int>(bytes.size()), kSendFlags);
    ShutdownSending(socket);
    CloseSocket(socket);
  }
  // The same for a connection being read, which lingers a little (kLingerMs) before it closes.
  static void Refuse(Reading& connection, int status, TimePoint now) {
    const std::string bytes = Refusal(status);
    send(connection.socket, bytes.data(), static_cast<int>(bytes.size()), kSendFlags);
    ShutdownSending(connection.socket);
    connection.refused = true;
    connection.refused_at = now;
    connection.data.clear();
  }

  void ReadLoop() {
    while (!stopping_) {
      std::vector<PollEntry> entries = PollEntries(listener_);
      if (PollSockets(entries, kTickMilliseconds) < 0) {
        for (PollEntry& entry : entries) entry.revents = 0;
        if (!Interrupted()) std::this_thread::yield();
      }
      Serve(entries, 1);
      if ((entries[0].revents & POLLIN) != 0) AcceptAll(limits_.clock());
    }
  }

  // What to wait for: `listener` first when it is given, then every connection being read.
  std::vector<PollEntry> PollEntries(Socket listener) const {
    std::vector<PollEntry> entries;
    const auto add = [&entries](Socket socket) {
      PollEntry entry{};
      entry.fd = socket;
      entry.events = POLLIN;
      entries.push_back(entry);
    };
    if (listener != kNoSocket) add(listener);
    for (const Reading& connection : reading_) add(connection.socket);
    return entries;
  }

  // Reads the connections that have bytes waiting, and looks at the others' deadlines;
  // entries[first + i] belongs to the i-th connection.
  void Serve(const std::vector<PollEntry>& entries, std::size_t first) {
    std::size_t index = first;
    for (auto it = reading_.begin(); it != reading_.end(); ++index) {
      const bool readable = (entries[index].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
      const TimePoint now = limits_.clock();
      if (readable ? Receive(*it, now) : Overdue(*it, now)) {
        it = reading_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void AcceptAll(TimePoint now) {
    for (;;) {
      const Socket client = accept(listener_, nullptr, nullptr);
      if (client == kNoSocket) return;
      NonBlocking(client);
      int on = 1;
      setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
      if (Full()) {
        ReadWhatCame();  // the idlest is told by the bytes that came until now
        if (Full() && !DropIdlest()) {
          Refuse(client, 503);
          continue;
        }
      }
      Reading connection;
      connection.socket = client;
      now = limits_.clock();
      connection.started = connection.last_byte = now;
      reading_.push_back(std::move(connection));
      // What the client sent with its connection is read at once, so that a burst of new
      // connections cannot make it the idlest before its request was looked at.
      if (Receive(reading_.back(), now)) reading_.pop_back();
    }
  }

  bool Full() const { return reading_.size() + answering_.load() >= limits_.max_connections; }

  // Reads the connections that have bytes waiting, without waiting for any.
  void ReadWhatCame() {
    std::vector<PollEntry> entries = PollEntries(kNoSocket);
    if (PollSockets(entries, 0) > 0) Serve(entries, 0);
  }

  // Closes a refused connection still lingering, else the one that has sent nothing for the
  // longest time (the oldest of equals).
  bool DropIdlest() {
    if (reading_.empty()) return false;
    auto idlest = reading_.begin();
    for (auto it = reading_.begin(); it != reading_.end(); ++it) {
      if (it->refused != idlest->refused ? it->refused : it->last_byte < idlest->last_byte)
        idlest = it;
    }
    CloseSocket(idlest->socket);
    reading_.erase(idlest);
    return true;
  }

  // Reads what arrived; true when the connection left the reading set (closed or handed on).
  bool Receive(Reading& connection, TimePoint now) {
    char buffer[16384];
    for (;;) {
      const auto n = recv(connection.socket, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && !WouldBlock() && !Interrupted())) {
        CloseSocket(connection.socket);
        return true;
      }
      if (n < 0) break;
      // The time after the bytes came, not before the wait: what the clock said when they were
      // sent at the latest.
      now = limits_.clock();
      connection.last_byte = now;
      if (connection.refused) {
        connection.dropped += static_cast<std::size_t>(n);
        if (connection.dropped > kLingerBytes) {
          CloseSocket(connection.socket);
          return true;
        }
        continue;
      }
      connection.data.append(buffer, static_cast<std::size_t>(n));
      if (!connection.head_done) {
        const std::size_t end = connection.data.find("\r\n\r\n");
        if (end == std::string::npos ? connection.data.size() > limits_.max_head_bytes
                                     : end > limits_.max_head_bytes) {
          Refuse(connection, 431, now);
          continue;
        }
        if (end == std::string::npos) continue;
        int refusal = ParseRequestHead(std::string_view(connection.data).substr(0, end),
                                       connection.request, connection.body_length);
        // A body announced larger than the limit is refused from its length, before any of it.
        if (refusal == 0 && connection.body_length > limits_.max_body_bytes) refusal = 413;
        if (refusal != 0) {
          Refuse(connection, refusal, now);
          continue;
        }
        connection.data.erase(0, end + 4);
        connection.head_done = true;
        connection.head_ended = now;
      }
      if (connection.data.size() >= connection.body_length) {
        connection.data.resize(static_cast<std::size_t>(connection.body_length));
        connection.request.body = std::move(connection.data);
        HandOn(connection);
        return true;
      }
    }
    return Overdue(connection, now);
  }

  // Refuses a connection whose head or body has run out of time, and closes a refused one
  // after its lingering; true when it was closed.
  bool Overdue(Reading& connection, TimePoint now) {
    if (connection.refused) {
      if (now - connection.refused_at <= kLingerMs) return false;
      CloseSocket(connection.socket);
      return true;
    }
    const bool late = connection.head_done ? now - connection.head_ended > limits_.body_ms
                                           : now - connection.started > limits_.head_ms;
    if (late) Refuse(connection, 408, now);
    return false;
  }

  void HandOn(Reading& connection) {
    std::lock_guard lock(mutex_);
    ++answering_;
    queue_.push_back({connection.socket, std::move(connection.request)});
    work_ready_.notify_one();
  }

  void AnswerLoop() {
    for (;;) {
      Whole whole;
      {
        std::unique_lock lock(mutex_);
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        whole = std::move(queue_.front());
        queue_.pop_front();
      }
      HttpResponse response;
      try {
        response = handler_(whole.request);
      } catch (...) {
        response = HttpResponse{};
        response.status = 500;
      }
      SendAll(whole.socket, Serialise(response));
      ShutdownSending(whole.socket);
      CloseSocket(whole.socket);
      --answering_;
    }
  }

  // Sends the answer within its time; a client that does not read it loses it. The sends block
  // (each for at most the answer's time), so the bytes have left when the thread goes on: an
  // answer under way is finished even while the server stops ("×" is answered as it stops), and
  // Windows cancels no send of a thread that ends.
  void SendAll(Socket socket, const std::string& bytes) {
    BlockingWithTimeOut(socket, limits_.send_ms);
    const TimePoint deadline = limits_.clock() + limits_.send_ms;
    std::size_t sent = 0;
    while (sent < bytes.size() && limits_.clock() <= deadline) {
      const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 1 << 20));
      const auto n = send(socket, bytes.data() + sent, chunk, kSendFlags);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  LocalHttpLimits limits_;
  HttpHandler handler_;
  std::unique_ptr<Sockets> sockets_;
  Socket listener_ = kNoSocket;
  std::thread reader_;
  std::vector<std::thread> answerers_;
  std::atomic<bool> stopping_{false};
  std::list<Reading> reading_;  // the reading thread's
  std::atomic<std::size_t> answering_{0};
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<Whole> queue_;
};

}  // namespace

std::unique_ptr<LocalHttpServer> CreateLocalHttpServer(LocalHttpLimits limits) {
  return std::make_unique<SocketServer>(std::move(limits));
}

}  // namespace razi::platform
