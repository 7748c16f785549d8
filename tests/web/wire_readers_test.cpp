// The readers of what the Windows build's own servers and clients receive: the panel server's
// request reader and the mail client's SMTP reply reader (portable, so checked here on every
// build; the fuzz targets panel_request and smtp_reply run them over arbitrary bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/local_http_server.h"
#include "web/smtp_reply.h"

namespace razi {
namespace {

struct RequestRead {
  bool read = false;
  int error_status = 0;
  platform::HttpRequest request;
};

// Hands the bytes over in pieces of `chunk` bytes.
RequestRead ReadRequest(const std::string& bytes, std::size_t chunk = 3) {
  RequestRead out;
  std::size_t sent = 0;
  out.read = platform::ReadHttpRequest(
      [&](char* buffer, int room) {
        const std::size_t n = std::min({chunk, bytes.size() - sent, static_cast<std::size_t>(room)});
        std::memcpy(buffer, bytes.data() + sent, n);
        sent += n;
        return static_cast<int>(n);
      },
      out.request, out.error_status);
  return out;
}

TEST(PanelRequestReaderTest, ReadsRequestLineHeadersAndBody) {
  const RequestRead r = ReadRequest(
      "POST /api/event?x=1 HTTP/1.1\r\nHost: 127.0.0.1:5\r\nContent-Length:  4 \r\n\r\nabcdEXTRA");
  ASSERT_TRUE(r.read);
  EXPECT_EQ(r.request.method, "POST");
  EXPECT_EQ(r.request.path, "/api/event");
  EXPECT_EQ(r.request.query, "x=1");
  EXPECT_EQ(r.request.Header("host"), "127.0.0.1:5");
  EXPECT_EQ(r.request.body, "abcd");
}

TEST(PanelRequestReaderTest, RefusesWhatItCannotReadSafely) {
  const struct {
    const char* what;
    std::string bytes;
    int status;  // 0: the connection ended without an answer
  } cases[] = {
      {"no target", "GET\r\n\r\n", 400},
      {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 4x\r\n\r\nabcd", 400},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"body too large", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 413},
      {"head too large", "GET / HTTP/1.1\r\nX: " + std::string(70 * 1024, 'a'), 413},
      {"body cut short", "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc", 0},
  };
  for (const auto& c : cases) {
    const RequestRead r = ReadRequest(c.bytes, 4096);
    EXPECT_FALSE(r.read) << c.what;
    EXPECT_EQ(r.error_status, c.status) << c.what;
  }
  // The same length twice is one length.
  EXPECT_TRUE(ReadRequest("POST / HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nab").read);
}

TEST(SmtpReplyReaderTest, ReadsMultiLineRepliesInPieces) {
  const std::string server =
      "220 ready\r\n250-fake.smtp greets you\r\n250-STARTTLS\r\n250-AUTH PLAIN LOGIN\r\n"
      "250 8BITMIME\r\n";
  std::size_t sent = 0;
  auto receive = [&](std::string& into) {
    if (sent == server.size()) return false;
    into += server[sent++];
    return true;
  };
  std::string pending;
  web::SmtpReply reply;
  ASSERT_TRUE(web::ReadSmtpReply(pending, receive, reply));
  EXPECT_EQ(reply.code, 220);
  ASSERT_TRUE(web::ReadSmtpReply(pending, receive, reply));
  EXPECT_EQ(reply.code, 250);
  EXPECT_EQ(reply.lines.size(), 4u);
  EXPECT_TRUE(web::SmtpOffers(reply, "STARTTLS"));
  std::string mechanisms;
  EXPECT_TRUE(web::SmtpOffers(reply, "AUTH", &mechanisms));
  EXPECT_EQ(mechanisms, " PLAIN LOGIN");
  EXPECT_FALSE(web::SmtpOffers(reply, "START"));
  EXPECT_FALSE(web::ReadSmtpReply(pending, receive, reply));  // the connection ended
}

TEST(SmtpReplyReaderTest, RefusesMalformedReplies) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no code", "OK\r\n"},
      {"letters in the code", "2x0 OK\r\n"},
      {"continuation with another code", "250-first\r\n550 second\r\n"},
      {"reply never ends", "250-" + std::string(70 * 1024, 'a') + "\r\n"},
      {"line never ends", std::string(70 * 1024, '2')},
  };
  for (const auto& c : cases) {
    std::string pending = c.bytes;
    web::SmtpReply reply;
    EXPECT_FALSE(web::ReadSmtpReply(pending, [](std::string&) { return false; }, reply)) << c.what;
  }
}

}  // namespace
}  // namespace razi
