#include "support/loopback_client.h"

#if defined(_WIN32)
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <cctype>

namespace razi::test {
namespace {

#if defined(_WIN32)
using Socket = SOCKET;
// On Windows socket() returns this on failure; a LoopbackConnection whose connect failed is also
// set back to it.
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
// Starts Winsock for as long as the object lives, so each Send call and each LoopbackConnection
// pairs its own start with its own cleanup.
struct Network {
  Network() {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~Network() {
    if (started) WSACleanup();
  }
  bool started = false;
};
#else
using Socket = int;
// socket() returns -1 on failure on POSIX; a failed connect also resets a LoopbackConnection to
// it.
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) { close(s); }
// POSIX needs no start-up, so started is always true and the checks of it never fail here.
struct Network {
  bool started = true;
};
#endif

// A server that closed first must not end the test program with SIGPIPE.
#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
// Where MSG_NOSIGNAL is missing, sends use no flags.
constexpr int kSendFlags = 0;
#endif

// Lowercases byte by byte so header names compare without regard to case; the unsigned char cast
// keeps bytes above 127 in the range tolower accepts.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The body of a chunked answer; nullopt when the framing is broken.
std::optional<std::string> Unchunk(const std::string& data) {
  std::string body;
  std::size_t at = 0;
  for (;;) {
    // Each chunk is a hex size line ending in CRLF, then that many bytes, then CRLF. For example
    // "5\r\nhello\r\n0\r\n\r\n" reads size 5, appends "hello", moves past the trailing CRLF to the
    // "0" line and returns "hello".
    const std::size_t end = data.find("\r\n", at);
    if (end == std::string::npos) return std::nullopt;
    std::size_t size = 0;
    try {
      // A size line with no leading hex digit makes stoul throw, which is reported as broken
      // framing.
      size = std::stoul(data.substr(at, end - at), nullptr, 16);
    } catch (...) {
      return std::nullopt;
    }
    // The zero-size chunk ends the body; anything after it is ignored.
    if (size == 0) return body;
    // A chunk that runs past the received bytes means the connection ended in the middle of the
    // body.
    if (end + 2 + size > data.size()) return std::nullopt;
    body.append(data, end + 2, size);
    at = end + 2 + size + 2;
  }
}

// The head ends at the first blank line; without one, or without the HTTP/ prefix, the bytes are
// not taken as an answer.
std::optional<LoopbackResponse> Parse(const std::string& data) {
  const std::size_t head_end = data.find("\r\n\r\n");
  if (head_end == std::string::npos || data.compare(0, 5, "HTTP/") != 0) return std::nullopt;
  LoopbackResponse response;
  const std::size_t space = data.find(' ');
  try {
    // The status is the three characters after the first space, so "HTTP/1.1 404 Not Found" gives
    // 404.
    response.status = std::stoi(data.substr(space + 1, 3));
  } catch (...) {
    return std::nullopt;
  }
  // Header lines start after the status line; a line with no colon is skipped, and spaces after
  // the colon are dropped from the value.
  std::size_t at = data.find("\r\n") + 2;
  while (at < head_end) {
    const std::size_t end = data.find("\r\n", at);
    const std::string line = data.substr(at, end - at);
    at = end + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t value = colon + 1;
    while (value < line.size() && line[value] == ' ') ++value;
    response.headers.emplace_back(line.substr(0, colon), line.substr(value));
  }
  std::string body = data.substr(head_end + 4);
  // Headers are applied in the order they arrived. Content-Length cuts the body to that length and
  // fails if fewer bytes came; chunked framing is undone through Unchunk.
  for (const auto& [name, value] : response.headers) {
    if (Lower(name) == "content-length") {
      const std::size_t length = std::stoul(value);
      if (body.size() < length) return std::nullopt;
      body.resize(length);
    } else if (Lower(name) == "transfer-encoding" && Lower(value) == "chunked") {
      std::optional<std::string> whole = Unchunk(body);
      if (!whole) return std::nullopt;
      body = *whole;
    }
  }
  response.body = std::move(body);
  return response;
}

}  // namespace

std::optional<LoopbackResponse> LoopbackClient::Get(const std::string& target,
                                                    const LoopbackHeaders& headers) const {
  return Send("GET", target, headers, "");
}

std::optional<LoopbackResponse> LoopbackClient::Post(const std::string& target,
                                                     const LoopbackHeaders& headers,
                                                     const std::string& body,
                                                     const std::string& content_type) const {
  LoopbackHeaders all = headers;
  all.emplace_back("Content-Type", content_type);
  return Send("POST", target, all, body);
}

std::optional<LoopbackResponse> LoopbackClient::Send(const std::string& method,
                                                     const std::string& target,
                                                     const LoopbackHeaders& headers,
                                                     const std::string& body) const {
  // Declared first, so Winsock stays started until after the socket is closed on every return
  // path.
  const Network network;
  if (!network.started) return std::nullopt;
  const Socket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == kNoSocket) return std::nullopt;
    // A server that never answers fails the request instead of holding the test.
#if defined(_WIN32)
  const DWORD timeout_ms = 30000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
             sizeof timeout_ms);
#else
  const timeval timeout{30, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
#endif
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port_));
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    CloseSocket(s);
    return std::nullopt;
  }
  // Builds the request in this order: the request line, then Host unless the caller gave one (in
  // any case), then the caller's headers, then Content-Length for any body and for every POST (an
  // empty POST sends 0), then Connection: close so that the server ends its answer by closing.
  std::string request = method + " " + target + " HTTP/1.1\r\n";
  bool own_host = false;
  for (const auto& header : headers) own_host = own_host || Lower(header.first) == "host";
  if (!own_host) request += "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  if (!body.empty() || method == "POST")
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "Connection: close\r\n\r\n" + body;
  std::size_t sent = 0;
  // send may take only part of the buffer, so this loops until every byte is out and gives up on
  // an error or a closed peer.
  while (sent < request.size()) {
    const auto n =
        send(s, request.data() + sent, static_cast<int>(request.size() - sent), kSendFlags);
    if (n <= 0) {
      CloseSocket(s);
      return std::nullopt;
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string data;
  char chunk[16384];
  // Reads until recv returns 0 (the server closed) or fails, which includes the 30 s receive
  // timeout; whatever arrived is parsed either way.
  for (;;) {
    const auto n = recv(s, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  CloseSocket(s);
  // An empty or cut-off reply makes Parse return nullopt.
  return Parse(data);
}

// Visits the opening address and takes the content attribute of the razi-session meta tag from the
// page; no answer, a status other than 200, or a page without the tag gives "".
std::string RedeemPanelToken(const LoopbackClient& client, const std::string& token) {
  const auto page = client.Get("/?token=" + token);
  if (!page || page->status != 200) return {};
  const std::string slot = R"(<meta name="razi-session" content=")";
  const std::size_t at = page->body.find(slot);
  if (at == std::string::npos) return {};
  const std::size_t end = page->body.find('"', at + slot.size());
  return page->body.substr(at + slot.size(), end - at - slot.size());
}

// Keeps the Network guard next to the socket so the socket library stays started for the whole
// life of the connection.
struct LoopbackConnection::Impl {
  Network network;
  Socket socket = kNoSocket;
};

// A failed socket or connect does not throw: the socket is left at kNoSocket, which Connected
// reports, which makes Send return false and ReadToEnd return "".
LoopbackConnection::LoopbackConnection(int port) : impl_(new Impl) {
  if (!impl_->network.started) return;
  impl_->socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (impl_->socket == kNoSocket) return;
#if defined(_WIN32)
  const DWORD timeout_ms = 30000;
  setsockopt(impl_->socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
             sizeof timeout_ms);
#else
  const timeval timeout{30, 0};
  setsockopt(impl_->socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
#endif
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  if (connect(impl_->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    CloseSocket(impl_->socket);
    impl_->socket = kNoSocket;
  }
}

LoopbackConnection::~LoopbackConnection() {
  if (impl_->socket != kNoSocket) CloseSocket(impl_->socket);
  delete impl_;
}

bool LoopbackConnection::Connected() const { return impl_->socket != kNoSocket; }

// Returns true only if every byte went out on an open socket; with no socket it sends nothing and
// returns false, even for an empty string.
bool LoopbackConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (impl_->socket != kNoSocket && sent < bytes.size()) {
    const auto n =
        send(impl_->socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), kSendFlags);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return impl_->socket != kNoSocket;
}

// Leaves the socket open; once the server has closed, a second call returns "".
std::string LoopbackConnection::ReadToEnd() {
  std::string data;
  char chunk[16384];
  while (impl_->socket != kNoSocket) {
    const auto n = recv(impl_->socket, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  return data;
}

// Gives 0 both when nothing arrived and when the bytes do not parse as an HTTP answer.
int LoopbackConnection::StatusAtEnd() {
  const auto answer = Parse(ReadToEnd());
  return answer ? answer->status : 0;
}

}  // namespace razi::test
