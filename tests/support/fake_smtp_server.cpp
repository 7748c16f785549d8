/*
 * Runs a loopback SMTP server on a background thread for client tests. The constructor binds a
 * kernel-chosen port, makes a self-signed TLS context and writes its certificate to CaFile. Serve
 * accepts one connection at a time and hands it to Converse. Converse drives a Conversation
 * through greeting, EHLO, optional STARTTLS, AUTH PLAIN/LOGIN, MAIL/RCPT/DATA and QUIT. Commands,
 * logins, decoded mails and raw bytes are appended under mutex_ and read back by the copying
 * accessors. The options choose silence, STARTTLS offer or refusal, and login acceptance.
 */
#include "support/fake_smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "platform/platform.h"
#include "support/self_signed.h"

namespace razi::test {
namespace {

// Only ASCII letters change; other bytes, including GBK or UTF-8 ones, pass through unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Each valid character adds 6 bits, and whenever 8 or more are held the top 8 come out. For
// "QQ==": 16, then 16<<6|16 = 1040 with 12 bits held, and 1040>>4 = 65. Older bits shift out of
// the 32-bit value, which is harmless since only the low count+8 bits are read.
std::string Base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) continue;  // padding, line breaks
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=" followed by CR LF is a soft line break and is removed. "=" followed by two hex digits
// becomes one byte, so "=41" gives 65. Any other "=" is kept as it is. Header text sets
// underscore_is_space.
std::string QuotedPrintableDecode(std::string_view text, bool underscore_is_space) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=') {
      if (i + 1 < text.size() && text[i + 1] == '\r' && i + 2 < text.size() &&
          text[i + 2] == '\n') {
        i += 2;  // soft line break
        continue;
      }
      int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += underscore_is_space && c == '_' ? ' ' : c;
  }
  return out;
}

// Decodes the RFC 2047 encoded words of a header value; white space between two encoded words
// goes.
std::string DecodeEncodedWords(std::string_view value) {
  // Whitespace is held back in pending_space. It is dropped when it falls between two encoded
  // words and written out otherwise.
  std::string out;
  std::string pending_space;
  bool last_was_word = false;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value.compare(i, 2, "=?") == 0) {
      // q1 ends the charset and q2 ends the encoding letter. The charset is ignored and the
      // decoded bytes are kept as they are. An "=?" without a closing "?=" falls through as plain
      // text.
      std::size_t q1 = value.find('?', i + 2);
      std::size_t q2 = q1 == std::string_view::npos ? q1 : value.find('?', q1 + 1);
      std::size_t end = q2 == std::string_view::npos ? q2 : value.find("?=", q2 + 1);
      if (end != std::string_view::npos) {
        std::string_view encoding = value.substr(q1 + 1, q2 - q1 - 1);
        std::string_view text = value.substr(q2 + 1, end - q2 - 1);
        if (!last_was_word) out += pending_space;
        pending_space.clear();
        // Any encoding other than B is decoded as Q.
        out += SameName(encoding, "B") ? Base64Decode(text) : QuotedPrintableDecode(text, true);
        last_was_word = true;
        i = end + 2;
        continue;
      }
    }
    char c = value[i++];
    if (c == ' ' || c == '\t') {
      pending_space += c;
      continue;
    }
    out += pending_space;
    pending_space.clear();
    out += c;
    last_was_word = false;
  }
  // Whitespace after a final encoded word is dropped, while whitespace after plain text is kept.
  if (!last_was_word) out += pending_space;
  return out;
}

// Headers (unfolded) and body of a message.
void SplitMessage(const std::string& data, std::vector<std::pair<std::string, std::string>>& headers,
                  std::string& body) {
  // Lines end at CR LF, and the first empty line ends the headers. A line starting with space or
  // tab is appended, whitespace included, to the previous header's value. Lines without a colon
  // are skipped. If the last line has no CR LF, pos passes the end and the body is empty.
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find("\r\n", pos);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
      headers.back().second += line;
      continue;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    headers.emplace_back(line.substr(0, colon), value);
  }
  body = pos < data.size() ? data.substr(pos) : std::string();
}

// Returns the text between the first '<' and the next '>', or an empty string when either is
// missing.
std::string AddressOf(std::string_view argument) {
  std::size_t open = argument.find('<');
  std::size_t close = argument.find('>', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || close == std::string_view::npos) return {};
  return std::string(argument.substr(open + 1, close - open - 1));
}

// A TLS server context with a fresh self-signed certificate, whose PEM goes to cert_pem.
SSL_CTX* MakeServerContext(std::string& cert_pem) {
  const SelfSignedCertificate certificate;
  cert_pem = certificate.Pem();
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr || SSL_CTX_use_certificate(ctx, certificate.Certificate()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, certificate.Key()) != 1)
    throw std::runtime_error("openssl: no server context");
  return ctx;
}

}  // namespace

// Splits the whole message again on each call and returns the first header whose name matches
// regardless of case, or an empty string.
std::string FakeSmtpServer::Mail::Header(std::string_view name) const {
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body_text;
  SplitMessage(data, headers, body_text);
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return v;
  return {};
}

// One client connection: lines in, replies out, in the clear or over TLS.
class FakeSmtpServer::Conversation {
 public:
  // Owns fd, which the destructor closes. on_bytes sees every chunk read, after TLS decryption
  // once TLS is on.
  Conversation(int fd, int wake_fd, std::function<void(std::string_view)> on_bytes)
      : fd_(fd), wake_fd_(wake_fd), on_bytes_(std::move(on_bytes)) {}
  ~Conversation() {
    if (ssl_ != nullptr) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    close(fd_);
  }
  bool tls() const { return ssl_ != nullptr; }

  // Waits until the client sends something or closes; false when it closed or the server stops.
  bool Fill() {
    char buf[4096];
    // Bytes OpenSSL has already decrypted are not visible on the socket, so polling then could
    // block forever. A readable wake pipe means the server is stopping.
    if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) return false;
    }
    long n = ssl_ != nullptr ? SSL_read(ssl_, buf, sizeof buf) : read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    buffer_.append(buf, static_cast<std::size_t>(n));
    on_bytes_(std::string_view(buf, static_cast<std::size_t>(n)));
    return true;
  }

  // Returns the line without its CR LF and keeps the bytes after it for the next call.
  bool ReadLine(std::string& line) {
    for (;;) {
      std::size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
      }
      if (!Fill()) return false;
    }
  }

  bool Send(std::string_view text) {
    // A short send counts as failure. MSG_NOSIGNAL and the ignored SIGPIPE keep a hung-up client
    // from raising a signal.
    if (ssl_ != nullptr) return SSL_write(ssl_, text.data(), static_cast<int>(text.size())) > 0;
    return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  bool StartTls(SSL_CTX* ctx) {
    buffer_.clear();  // nothing sent before the handshake counts inside the TLS session
    ssl_ = SSL_new(ctx);
    SSL_set_fd(ssl_, fd_);
    if (SSL_accept(ssl_) != 1) {
      SSL_free(ssl_);
      // ssl_ is reset so the destructor skips SSL_shutdown on a session that never started.
      ssl_ = nullptr;
      return false;
    }
    return true;
  }

 private:
  int fd_;
  int wake_fd_;
  std::function<void(std::string_view)> on_bytes_;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

// Port 0 lets the kernel choose a free loopback port, which is then read back with getsockname.
// The certificate file is written before the thread starts.
FakeSmtpServer::FakeSmtpServer(Options options) : options_(options) {
  // A client that hangs up while the server writes must not end the test program.
  signal(SIGPIPE, SIG_IGN);
  ssl_ctx_ = MakeServerContext(ca_pem_);
  WriteFileBytes(CaFile(), ca_pem_);
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 8) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      pipe(wake_pipe_) != 0)
    throw std::runtime_error("fake smtp server: cannot listen");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

// The pipe byte wakes both Serve's poll and any Fill waiting inside a conversation. The thread is
// joined before its descriptors are closed.
FakeSmtpServer::~FakeSmtpServer() {
  char stop = 1;
  [[maybe_unused]] auto written = write(wake_pipe_[1], &stop, 1);
  thread_.join();
  close(listen_fd_);
  close(wake_pipe_[0]);
  close(wake_pipe_[1]);
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

// Each connection is served to its end before the next accept, on this one thread.
void FakeSmtpServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) return;
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    ++connections_;
    Converse(fd);
  }
}

void FakeSmtpServer::Converse(int fd) {
  Conversation c(fd, wake_pipe_[0], [this](std::string_view bytes) {
    std::lock_guard lock(mutex_);
    received_ += bytes;
  });
  // In silent mode the client gets no greeting or reply, but everything it sends is still
  // recorded.
  if (options_.silent) {
    while (c.Fill()) {
    }
    return;
  }
  auto record = [this](std::string verb) {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(verb));
  };
  c.Send("220 fake.smtp ESMTP ready\r\n");
  Mail mail;
  std::string line;
  while (c.ReadLine(line)) {
    std::size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    for (char& ch : verb) ch = Upper(ch);
    std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    // Every verb is recorded, including unknown ones and refused STARTTLS, before it is handled.
    record(verb);
    if (verb == "EHLO") {
      std::string reply = "250-fake.smtp greets you\r\n";
      // STARTTLS is advertised only before TLS is active.
      if (options_.offer_starttls && !c.tls()) reply += "250-STARTTLS\r\n";
      reply += "250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n";
      c.Send(reply);
    } else if (verb == "HELO") {
      c.Send("250 fake.smtp\r\n");
    } else if (verb == "STARTTLS") {
      if (!options_.offer_starttls || c.tls()) {
        c.Send("502 5.5.1 not offered\r\n");
        continue;
      }
      if (options_.refuse_starttls) {
        c.Send("454 4.7.0 TLS not available\r\n");
        continue;
      }
      c.Send("220 2.0.0 ready to start TLS\r\n");
      // A failed handshake ends the conversation. After success, the next lines are read inside
      // the TLS session.
      if (!c.StartTls(static_cast<SSL_CTX*>(ssl_ctx_))) return;
    } else if (verb == "AUTH") {
      std::size_t sp = argument.find(' ');
      std::string mechanism = argument.substr(0, sp);
      for (char& ch : mechanism) ch = Upper(ch);
      std::string initial = sp == std::string::npos ? std::string() : argument.substr(sp + 1);
      // The login is recorded whether or not it is accepted, with the TLS state it was sent under.
      Login login{mechanism, "", "", c.tls()};
      if (mechanism == "PLAIN") {
        if (initial.empty()) {
          c.Send("334 \r\n");
          if (!c.ReadLine(initial)) return;
        }
        // The PLAIN token holds three parts split by NUL bytes. Without two NULs, user and
        // password stay empty.
        std::string token = Base64Decode(initial);
        std::size_t first = token.find('\0');
        std::size_t second = first == std::string::npos ? first : token.find('\0', first + 1);
        if (second != std::string::npos) {
          login.user = token.substr(first + 1, second - first - 1);
          login.password = token.substr(second + 1);
        }
      } else if (mechanism == "LOGIN") {
        // An initial response given with AUTH LOGIN is taken as the base64 user name.
        std::string user = initial, password;
        if (user.empty()) {
          c.Send("334 VXNlcm5hbWU6\r\n");
          if (!c.ReadLine(user)) return;
        }
        c.Send("334 UGFzc3dvcmQ6\r\n");
        if (!c.ReadLine(password)) return;
        login.user = Base64Decode(user);
        login.password = Base64Decode(password);
      } else {
        c.Send("504 5.5.4 mechanism not supported\r\n");
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        logins_.push_back(login);
      }
      c.Send(options_.accept_login ? "235 2.7.0 Authentication successful\r\n"
                                   : "535 5.7.8 Authentication credentials invalid\r\n");
    } else if (verb == "MAIL") {
      // MAIL starts a new mail, dropping any earlier sender and recipients.
      mail = Mail{};
      mail.from = AddressOf(argument);
      c.Send("250 2.1.0 OK\r\n");
    } else if (verb == "RCPT") {
      mail.to.push_back(AddressOf(argument));
      c.Send("250 2.1.5 OK\r\n");
    } else if (verb == "DATA") {
      c.Send("354 End data with <CR><LF>.<CR><LF>\r\n");
      std::string data;
      // A lone "." ends the data, and one leading dot is removed from any other line.
      for (;;) {
        if (!c.ReadLine(line)) return;
        if (line == ".") break;
        if (!line.empty() && line[0] == '.') line.erase(0, 1);
        data += line + "\r\n";
      }
      mail.data = data;
      mail.over_tls = c.tls();
      std::vector<std::pair<std::string, std::string>> headers;
      std::string body;
      SplitMessage(data, headers, body);
      std::string transfer;
      for (const auto& [n, v] : headers) {
        // Only the first Subject header is decoded.
        if (SameName(n, "Subject") && mail.subject.empty()) mail.subject = DecodeEncodedWords(v);
        if (SameName(n, "Content-Transfer-Encoding")) transfer = v;
      }
      // The body is decoded according to Content-Transfer-Encoding and kept raw for any other
      // value.
      if (SameName(transfer, "base64"))
        mail.body = Base64Decode(body);
      else if (SameName(transfer, "quoted-printable"))
        mail.body = QuotedPrintableDecode(body, false);
      else
        mail.body = body;
      {
        std::lock_guard lock(mutex_);
        mails_.push_back(mail);
      }
      c.Send("250 2.0.0 queued\r\n");
    } else if (verb == "RSET") {
      mail = Mail{};
      c.Send("250 2.0.0 OK\r\n");
    } else if (verb == "NOOP") {
      c.Send("250 2.0.0 OK\r\n");
    } else if (verb == "QUIT") {
      c.Send("221 2.0.0 bye\r\n");
      return;
    } else {
      c.Send("502 5.5.2 command not recognised\r\n");
    }
  }
}

// Settings pairs that point a client at this server: the bound port and the CA file path converted
// to GBK.
std::vector<std::pair<std::string, std::string>> FakeSmtpServer::MailSettings() const {
  return {{"邮箱服务器地址", "127.0.0.1"},
          {"邮箱用户名", "razibot"},
          {"邮箱授权码", kCode},
          {"端口", std::to_string(port_)},
          {"发信域名", "163.com"},
          {"证书文件", platform::Utf8ToGbk(CaFile().string())}};
}

// The accessors return copies under mutex_ because the server thread appends concurrently.
std::vector<FakeSmtpServer::Mail> FakeSmtpServer::Mails() const {
  std::lock_guard lock(mutex_);
  return mails_;
}

std::vector<FakeSmtpServer::Login> FakeSmtpServer::Logins() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

std::vector<std::string> FakeSmtpServer::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::string FakeSmtpServer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// True only when there was at least one login and every login arrived over TLS.
bool FakeSmtpServer::StartTlsBeforeAuth() const {
  std::lock_guard lock(mutex_);
  if (logins_.empty()) return false;
  for (const auto& login : logins_)
    if (!login.over_tls) return false;
  return true;
}

}  // namespace razi::test
