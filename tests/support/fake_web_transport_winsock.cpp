// FakeWebService's connections on Windows: Winsock, plain HTTP. One thread accepts; each
// connection is served on a thread of its own, request after request while the client keeps it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/fake_web_transport.h"

namespace razi::test {
namespace {

// Upper bound, 1 MiB, on bytes buffered while looking for the end of one line; Bytes() does not
// apply it.
constexpr std::size_t kMaxHeadBytes = 1u << 20;

// Only the text of the status line; an unlisted code still goes out with its number, e.g. 418
// gives "HTTP/1.1 418 Status".
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes of 0x80 and above, such as UTF-8, valid arguments for
  // tolower.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips only spaces and tabs at both ends; a value of blanks alone becomes empty.
std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// Waits until the socket can be read (or written); false once `stopping` is set. Under Wine a
// recv or send blocked on an idle or unread connection is not woken by shutdown(), so nothing
// blocks in them.
bool WaitReady(SOCKET socket, bool for_writing, const std::atomic<bool>& stopping) {
  for (;;) {
    if (stopping) return false;
    fd_set ready_set;
    FD_ZERO(&ready_set);
    FD_SET(socket, &ready_set);
    // Each select waits at most 50 ms, so a set `stopping` is noticed within about that time even
    // on an idle socket.
    timeval wait{0, 50 * 1000};
    // Winsock ignores select's first argument, hence 0.
    const int ready = for_writing ? select(0, nullptr, &ready_set, nullptr, &wait)
                                  : select(0, &ready_set, nullptr, nullptr, &wait);
    // A select error ends the wait like a stop, and the caller gives up on the connection.
    if (ready < 0) return false;
    if (ready > 0) return true;
  }
}

bool SendAll(SOCKET socket, const std::string& bytes, const std::atomic<bool>& stopping) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!WaitReady(socket, true, stopping)) return false;
    // At most 64 KiB per send call, so the count always fits the int that send takes.
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 64 * 1024));
    const int n = send(socket, bytes.data() + sent, chunk, 0);
    // Zero or SOCKET_ERROR means the peer is gone; the partial answer is abandoned.
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Buffered reads from one connection; reading ends when `stopping` is set.
class Reader {
 public:
  Reader(SOCKET socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {}

  // The next line without its CRLF; false when the connection ends first.
  bool Line(std::string& line) {
    std::size_t end;
    // Only CRLF ends a line; a bare LF stays inside the line.
    while ((end = buffer_.find("\r\n")) == std::string::npos) {
      // The cap is checked before each read, so the buffer may pass 1 MiB by up to one 16 KiB read
      // before the request is dropped.
      if (buffer_.size() > kMaxHeadBytes || !Fill()) return false;
    }
    line = buffer_.substr(0, end);
    // Bytes after the CRLF stay buffered for the body or the next request on the connection.
    buffer_.erase(0, end + 2);
    return true;
  }

  // Exactly `count` bytes appended to `out`; false when the connection ends first.
  bool Bytes(std::size_t count, std::string& out) {
    // No cap here: a Content-Length of any size is read into memory.
    while (buffer_.size() < count)
      if (!Fill()) return false;
    out.append(buffer_, 0, count);
    buffer_.erase(0, count);
    return true;
  }

 private:
  bool Fill() {
    if (!WaitReady(socket_, false, stopping_)) return false;
    char chunk[16384];
    const int n = recv(socket_, chunk, sizeof chunk, 0);
    // Zero is an orderly close and a negative value an error; both end reading.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  SOCKET socket_;
  const std::atomic<bool>& stopping_;
  std::string buffer_;
};

// A body sent with Transfer-Encoding: chunked, trailers skipped.
bool ReadChunkedBody(Reader& reader, std::string& body) {
  for (;;) {
    std::string size_line;
    if (!reader.Line(size_line)) return false;
    std::size_t size = 0;
    try {
      // The size is hex and anything after ";" is dropped, e.g. "1a;x=y" gives 26. A line that is
      // not hex makes stoul throw, and the request fails.
      size = std::stoul(size_line.substr(0, size_line.find(';')), nullptr, 16);
    } catch (...) {
      return false;
    }
    // The zero-size chunk ends the data; trailer lines follow.
    if (size == 0) break;
    std::string crlf;
    // The CRLF after each chunk's data is consumed but not checked.
    if (!reader.Bytes(size, body) || !reader.Bytes(2, crlf)) return false;
  }
  std::string trailer;
  // Trailer lines are read and discarded up to the blank line that ends the request.
  do {
    if (!reader.Line(trailer)) return false;
  } while (!trailer.empty());
  return true;
}

// Reads one request; false when the connection ended or the request cannot be read.
bool ReadRequest(SOCKET socket, Reader& reader, RecordedRequest& request,
                 const std::atomic<bool>& stopping) {
  std::string line;
  do {
    if (!reader.Line(line)) return false;
  } while (line.empty());  // blank lines before a request are allowed
  // Splits at the first two spaces: "GET /a?b HTTP/1.1" gives method "GET", target "/a?b" and
  // version "HTTP/1.1". Without a first space, first + 1 wraps to 0, and the check below still
  // rejects the line.
  const std::size_t first = line.find(' ');
  const std::size_t second = line.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, second - first - 1);
  request.version = line.substr(second + 1);

  for (;;) {
    if (!reader.Line(line)) return false;
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    // A header line without a colon fails the whole request.
    if (colon == std::string::npos) return false;
    request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  // Sorted by name without regard to case, in the order sent within one name.
  std::stable_sort(request.headers.begin(), request.headers.end(),
                   [](const auto& a, const auto& b) { return Lower(a.first) < Lower(b.first); });

  // The interim answer echoes the request's version and goes out before the body is read, so a
  // client waiting for it sends the body.
  if (Lower(request.Header("Expect")) == "100-continue" &&
      !SendAll(socket, request.version + " 100 Continue\r\n\r\n", stopping))
    return false;
  // Chunked wins over Content-Length when both are sent; a match anywhere counts, so "gzip,
  // chunked" is read as chunked.
  if (Lower(request.Header("Transfer-Encoding")).find("chunked") != std::string::npos)
    return ReadChunkedBody(reader, request.body);
  if (request.HasHeader("Content-Length")) {
    std::size_t length = 0;
    try {
      length = std::stoul(request.Header("Content-Length"));
    } catch (...) {
      return false;
    }
    return reader.Bytes(length, request.body);
  }
  // Neither chunked nor a Content-Length: the body stays empty.
  return true;
}

// Whether the client keeps the connection after this request.
bool KeepsAlive(const RecordedRequest& request) {
  // HTTP/1.0 stays open only on an explicit "keep-alive", later versions unless "close". The whole
  // lowered value must match, so "keep-alive, x" does not keep an HTTP/1.0 connection.
  const std::string connection = Lower(request.Header("Connection"));
  if (request.version == "HTTP/1.0") return connection == "keep-alive";
  return connection != "close";
}

// The answer's bytes; `keep_alive` is cleared when the body runs to the end of the connection.
std::string Serialise(const RecordedRequest& request, const std::optional<FakeResponse>& fixture,
                      bool& keep_alive) {
  FakeResponse response;
  if (fixture) {
    response = *fixture;
  } else {
    // An unknown path gets the same 404 "not found" in text/plain as the cpp-httplib transport
    // sends.
    response.status = 404;
    response.body = "not found";
    response.content_type = "text/plain";
  }
  const bool chunked = fixture && fixture->chunked;
  const bool old_client = request.version == "HTTP/1.0";
  // An HTTP/1.0 client cannot read chunks, so the body is sent raw and the closing connection
  // marks its end.
  if (chunked && old_client) keep_alive = false;

  std::string out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "Content-Type: " + response.content_type + "\r\n";
  // A chunked answer to HTTP/1.0 carries neither Content-Length nor Transfer-Encoding.
  if (!chunked)
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  else if (!old_client)
    out += "Transfer-Encoding: chunked\r\n";
  out += keep_alive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  // HEAD gets headers only, and Content-Length still gives the body's size.
  if (request.method == "HEAD") return out;
  if (chunked && !old_client) {
    // The whole body goes as one chunk; an empty one is skipped, since a zero-size chunk would end
    // the stream. A 26-byte body gives "1a\r\n", the body, "\r\n", then "0\r\n\r\n".
    if (!response.body.empty()) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", response.body.size());
      out += size + response.body + "\r\n";
    }
    out += "0\r\n\r\n";
  } else {
    out += response.body;
  }
  return out;
}

}  // namespace

struct FakeWebTransport::Impl {
  // Kept in a std::list so each serving thread's reference to its Connection stays valid while
  // other entries are added or erased.
  struct Connection {
    SOCKET socket = INVALID_SOCKET;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void AcceptLoop(SOCKET listening) {
    while (!stopping) {
      const SOCKET client = accept(listening, nullptr, nullptr);
      // Accept fails once the destructor closes the listener; `stopping` tells that apart from a
      // passing error, which is retried.
      if (client == INVALID_SOCKET) {
        if (stopping) break;
        continue;
      }
      std::lock_guard lock(mutex);
      // Ended connections are joined here, so a long test does not gather threads.
      for (auto it = connections.begin(); it != connections.end();) {
        if (it->done) {
          // Serve sets done while holding the same mutex as here, so its thread has released it
          // and is returning: this join is brief.
          it->thread.join();
          it = connections.erase(it);
        } else {
          ++it;
        }
      }
      Connection& connection = connections.emplace_back();
      connection.socket = client;
      // The thread holds a reference to the list element, which the list keeps in place until this
      // loop or the destructor removes it.
      connection.thread = std::thread([this, &connection] { Serve(connection); });
    }
  }

  void Serve(Connection& connection) {
    Reader reader(connection.socket, stopping);
    for (;;) {
      RecordedRequest request;
      if (!ReadRequest(connection.socket, reader, request, stopping)) break;
      bool keep_alive = KeepsAlive(request);
      // A stalled fixture blocks here; `stopping` does not interrupt it, only ReleaseStalls does.
      const std::optional<FakeResponse> answer = respond(request);
      if (!SendAll(connection.socket, Serialise(request, answer, keep_alive), stopping) ||
          !keep_alive)
        break;
    }
    // Closing and clearing the socket under the mutex stops the destructor from shutting down a
    // handle whose number may be reused.
    std::lock_guard lock(mutex);
    // The send side is shut first so the peer receives the end of the stream after the last
    // answer.
    shutdown(connection.socket, SD_SEND);
    closesocket(connection.socket);
    connection.socket = INVALID_SOCKET;
    connection.done = true;
  }

  FakeResponder respond;
  SOCKET listener = INVALID_SOCKET;
  std::thread acceptor;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::list<Connection> connections;
};

FakeWebTransport::FakeWebTransport(bool tls, FakeResponder respond)
    : impl_(std::make_unique<Impl>()) {
  // TLS is refused before Winsock is started, so nothing needs undoing.
  if (tls) throw std::runtime_error("fake web service: no TLS on Windows");
  impl_->respond = std::move(respond);
  WSADATA data;
  // Every successful WSAStartup is matched by a WSACleanup: below on failure, else in the
  // destructor.
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
    throw std::runtime_error("fake web service: no Winsock");
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 from the zeroed address, so bind picks a free one and getsockname reads it
  // back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener != INVALID_SOCKET) closesocket(listener);
    WSACleanup();
    throw std::runtime_error("fake web service: no port");
  }
  impl_->listener = listener;
  port_ = ntohs(address.sin_port);
  // The thread gets the raw Impl pointer; impl_ outlives it because the destructor joins it first.
  impl_->acceptor = std::thread([impl = impl_.get(), listener] { impl->AcceptLoop(listener); });
}

FakeWebTransport::~FakeWebTransport() {
  // Set before the listener closes, so the failing accept is read as a stop and the loop ends.
  impl_->stopping = true;
  closesocket(impl_->listener);
  // After this join no connection can be added, so the list below is complete.
  impl_->acceptor.join();
  std::list<Impl::Connection> connections;
  {
    // Only sockets still open: a closed socket's number may already belong to another socket.
    std::lock_guard lock(impl_->mutex);
    for (Impl::Connection& c : impl_->connections)
      if (c.socket != INVALID_SOCKET) shutdown(c.socket, SD_BOTH);
    // Moved out so the threads are joined without the mutex, which each Serve takes at its end;
    // joining under it would deadlock.
    connections.splice(connections.end(), impl_->connections);
  }
  for (Impl::Connection& c : connections)
    if (c.thread.joinable()) c.thread.join();
  // Matches the WSAStartup of the constructor, after every socket is closed.
  WSACleanup();
}

}  // namespace razi::test
