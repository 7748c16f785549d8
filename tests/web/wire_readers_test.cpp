// The reader of what the Windows build's own mail client receives: the SMTP reply reader
// (portable, so checked here on every build; the fuzz target smtp_reply runs it over arbitrary
// bytes). The panel server's request reader is checked in tests/settings_ui.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "web/smtp_reply.h"

namespace razi {
namespace {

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
