// SendMail, the connection test and the test mail against the local fake mail server: STARTTLS
// before the login, the Chinese subject and body as sent, no credentials for a server without
// STARTTLS or with an untrusted certificate, and the authorisation code kept out of logs.
#include "web/mail.h"

#include <gtest/gtest.h>

#include "delivery/notification_mail.h"
#include "pipeline/current_context.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/closed_port.h"
#include "support/core_fixture.h"
#include "support/fake_smtp_server.h"
#include "web/encoding.h"
#include "web/mail_message.h"
#include "web/smtp_transport.h"

namespace razi {
namespace {

using test::FakeSmtpServer;

// Every leak check searches for this exact value, so it has to be a string that cannot turn up in
// logs or protocol bytes by chance.
constexpr const char* kCode = FakeSmtpServer::kCode;

// Each test starts and ends with no remembered mail connection and a fresh current context, so a
// connection opened by SmtpConnectionTest in one test cannot carry over into SendMailFrom in the
// next.
class MailTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ForgetMailConnection();
    SetCurrentContext(host_.NextContext());
  }
  void TearDown() override {
    ForgetMailConnection();
    CoreTest::TearDown();
  }

  // The mailbox settings pointing at the server, trusting its certificate.
  void Configure(const FakeSmtpServer& smtp) {
    // Writes every key the fake server reports into the mailbox section, so the settings match
    // that server's port and certificate file.
    for (const auto& [key, value] : smtp.MailSettings())
      IniStore::WriteValue(kSettingsFile, "邮箱配置", key, value);
  }
  // Writes the same keys by hand, for a port with no fake server behind it. The certificate path
  // is converted to GBK before it is written, like the other settings text.
  void Configure(int port, const std::filesystem::path& ca_file) {
    Set("邮箱服务器地址", "127.0.0.1");
    Set("邮箱用户名", "razibot");
    Set("邮箱授权码", kCode);
    Set("端口", std::to_string(port));
    Set("发信域名", "163.com");
    Set("证书文件", platform::Utf8ToGbk(ca_file.string()));
  }
  static void Set(const char* key, const std::string& value) {
    IniStore::WriteValue(kSettingsFile, "邮箱配置", key, value);
  }
  // True when some log line or the server's received bytes hold the code in any form.
  bool CodeLeaked(const FakeSmtpServer& smtp) const {
    for (const auto& line : LogLines())
      if (line.find(kCode) != std::string::npos) return true;
    const std::string received = smtp.Received();
    // Besides the raw code, this checks its Base64 form and the Base64 of the NUL, user, NUL, code
    // login blob, which is how an AUTH exchange would carry it. The explicit length of 9 keeps
    // both embedded NULs.
    return received.find(kCode) != std::string::npos ||
           received.find(web::Base64Encode(kCode)) != std::string::npos ||
           received.find(web::Base64Encode(std::string("\0razibot\0", 9) + kCode)) !=
               std::string::npos;
  }
  bool Logged(std::string_view prefix) const {
    // rfind with position 0 can only match at index 0, so this asks whether any line begins with
    // the prefix.
    for (const auto& line : LogLines())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// The body has a lone-dot line and a line starting with two dots, which the SMTP data phase must
// carry through unchanged. The server's decoded body must equal the input converted from GBK to
// UTF-8, matching the UTF-8 Content-Type.
TEST_F(MailTest, DeliversTheChineseSubjectAndBodyAfterStartTls) {
  FakeSmtpServer smtp;
  Configure(smtp);
  ASSERT_TRUE(SendMail(AuthorMailAddress("123456"), "【razi】",
                       "⊙ω⊙你的漂流瓶上热门啦！！！\r\n瓶子编号：1001\r\n.\r\n..末行"));

  ASSERT_EQ(smtp.Mails().size(), 1u);
  const auto mail = smtp.Mails()[0];
  EXPECT_EQ(mail.from, "razibot@163.com");
  EXPECT_EQ(mail.to, std::vector<std::string>{"123456@qq.com"});
  EXPECT_EQ(mail.subject, platform::GbkToUtf8("【razi】"));
  EXPECT_EQ(mail.body,
            platform::GbkToUtf8("⊙ω⊙你的漂流瓶上热门啦！！！\r\n瓶子编号：1001\r\n.\r\n..末行"));
  EXPECT_TRUE(mail.over_tls);
  EXPECT_EQ(mail.Header("From"), "<razibot@163.com>");
  EXPECT_EQ(mail.Header("To"), "<123456@qq.com>");
  EXPECT_EQ(mail.Header("MIME-Version"), "1.0");
  EXPECT_EQ(mail.Header("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_FALSE(mail.Header("Date").empty());
  EXPECT_NE(mail.Header("Message-ID").find("@163.com>"), std::string::npos);

  EXPECT_TRUE(smtp.StartTlsBeforeAuth());
  // The first four verbs prove the order: a second EHLO after STARTTLS, and AUTH only on the
  // encrypted channel.
  const std::vector<std::string> expected_start = {"EHLO", "STARTTLS", "EHLO", "AUTH"};
  const auto commands = smtp.Commands();
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 4), expected_start);
  ASSERT_EQ(smtp.Logins().size(), 1u);
  EXPECT_EQ(smtp.Logins()[0].user, "razibot");
  EXPECT_EQ(smtp.Logins()[0].password, kCode);
  EXPECT_FALSE(Logged("邮件发送失败>"));
}

TEST_F(MailTest, AServerWithoutStartTlsGetsNoCredentials) {
  FakeSmtpServer smtp({.offer_starttls = false});
  Configure(smtp);
  EXPECT_FALSE(SendMail("123456@qq.com", "【razi】", "正文"));
  EXPECT_EQ(smtp.Connections(), 1);
  EXPECT_TRUE(smtp.Logins().empty());
  EXPECT_TRUE(smtp.Mails().empty());
  // STARTTLS is not offered here, so the client may only greet and quit. Any other verb would mean
  // it went on in plain text.
  for (const auto& verb : smtp.Commands()) EXPECT_TRUE(verb == "EHLO" || verb == "QUIT") << verb;
  EXPECT_FALSE(CodeLeaked(smtp));
  EXPECT_TRUE(Logged("邮件发送失败>"));
}

TEST_F(MailTest, ARefusedStartTlsGetsNoCredentials) {
  FakeSmtpServer smtp({.refuse_starttls = true});
  Configure(smtp);
  EXPECT_FALSE(SendMail("123456@qq.com", "【razi】", "正文"));
  EXPECT_TRUE(smtp.Logins().empty());
  EXPECT_TRUE(smtp.Mails().empty());
  EXPECT_FALSE(CodeLeaked(smtp));
}

TEST_F(MailTest, AnUntrustedCertificateGetsNoCredentials) {
  FakeSmtpServer smtp;
  Configure(smtp);
  Set("证书文件", "");  // the system's store does not know the server's certificate
  EXPECT_FALSE(SendMail("123456@qq.com", "【razi】", "正文"));
  // One connection shows the client did reach the server and stopped at the certificate check,
  // rather than never trying.
  EXPECT_EQ(smtp.Connections(), 1);
  EXPECT_TRUE(smtp.Logins().empty());
  EXPECT_TRUE(smtp.Mails().empty());
  EXPECT_FALSE(CodeLeaked(smtp));
}

TEST_F(MailTest, ARefusedLoginFailsWithoutShowingTheCode) {
  FakeSmtpServer smtp({.accept_login = false});
  Configure(smtp);
  EXPECT_FALSE(SendMail("123456@qq.com", "【razi】", "正文"));
  EXPECT_TRUE(smtp.Mails().empty());
  EXPECT_TRUE(smtp.StartTlsBeforeAuth());
  EXPECT_TRUE(Logged("邮件发送失败>"));
  // The server does receive the code here, over TLS, so only the log lines are searched.
  // CodeLeaked would also scan the received bytes.
  for (const auto& line : LogLines()) EXPECT_EQ(line.find(kCode), std::string::npos) << line;
}

TEST_F(MailTest, AnUnreachableServerFails) {
  FakeSmtpServer trusted;  // only for its certificate file
  // ClosedPort gives a port that nothing listens on, so the connect itself fails.
  Configure(test::ClosedPort(), trusted.CaFile());
  EXPECT_FALSE(SendMail("123456@qq.com", "【razi】", "正文"));
  EXPECT_TRUE(Logged("邮件发送失败>"));
}

TEST_F(MailTest, ASilentServerIsLeftAfterTheTimeOut) {
  FakeSmtpServer smtp({.silent = true});
  // Calls the transport directly with a timeout value of 200 instead of going through the
  // settings. A server that accepts the connection but never replies must still yield a non-empty
  // error, and the code must not appear in it.
  web::SmtpServer server{"127.0.0.1", smtp.Port(), "razibot", kCode, 200, smtp.CaPem()};
  const std::string error = web::PlatformSmtpTransport().Send(
      server, {"razibot@163.com", "1@qq.com", "Subject: x\r\n\r\nx\r\n"});
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find(kCode), std::string::npos);
  EXPECT_EQ(smtp.Connections(), 1);
}

TEST_F(MailTest, IncompleteSettingsSendNothing) {
  FakeSmtpServer smtp;
  // Each required field is blanked in turn and must make SendMail fail. Configure runs again each
  // round, so only one field is missing at a time.
  for (const char* missing : {"邮箱服务器地址", "邮箱用户名", "邮箱授权码"}) {
    Configure(smtp);
    Set(missing, "");
    EXPECT_FALSE(SendMail("123456@qq.com", "【razi】", "正文")) << missing;
  }
  Configure(smtp);
  Set("证书文件", "no-such-folder/ca.pem");
  EXPECT_FALSE(SendMail("123456@qq.com", "【razi】", "正文"));
  Configure(smtp);
  // A CR LF inside the host setting would add an SMTP command line, so the value is refused as
  // well.
  Set("邮箱服务器地址", "127.0.0.1\r\nEHLO x");
  EXPECT_FALSE(SendMail("123456@qq.com", "【razi】", "正文"));
  // Zero connections across all these cases shows that every refusal happens before any socket is
  // opened.
  EXPECT_EQ(smtp.Connections(), 0);
}

TEST_F(MailTest, WithoutASenderDomainTheServersHostGivesIt) {
  FakeSmtpServer smtp;
  Configure(smtp);
  Set("发信域名", "");
  ASSERT_TRUE(SendMail("123456@qq.com", "【razi】", "正文"));
  ASSERT_EQ(smtp.Mails().size(), 1u);
  // With 发信域名 blank, the sender's domain falls back to the configured server host, here 127.0.0.1.
  EXPECT_EQ(smtp.Mails()[0].from, "razibot@127.0.0.1");
}

TEST_F(MailTest, UserTextsCannotAddCommandsOrRecipients) {
  FakeSmtpServer smtp;
  Configure(smtp);
  // A recipient containing CR LF is refused before connecting.
  EXPECT_FALSE(SendMail("1@qq.com>\r\nRCPT TO:<evil@example.com", "【razi】", "正文"));
  EXPECT_EQ(smtp.Connections(), 0);

  // Subject and body texts are sent but cannot add commands or headers. CR LF is stripped from the
  // subject, making it one header with no Bcc. The body keeps its lines and its lone dot, which
  // must not end DATA early.
  ASSERT_TRUE(SendMail("1@qq.com", "主题\r\nBcc: evil@example.com\r\nRCPT TO:<evil@example.com>",
                       "正文\r\n.\r\nMAIL FROM:<evil@example.com>\r\nRCPT TO:<evil@example.com>"
                       "\r\nDATA\r\n"));
  ASSERT_EQ(smtp.Mails().size(), 1u);
  const auto mail = smtp.Mails()[0];
  EXPECT_EQ(mail.to, std::vector<std::string>{"1@qq.com"});
  EXPECT_EQ(mail.subject,
            platform::GbkToUtf8("主题Bcc: evil@example.comRCPT TO:<evil@example.com>"));
  EXPECT_EQ(mail.body, platform::GbkToUtf8("正文\r\n.\r\nMAIL FROM:<evil@example.com>\r\n"
                                           "RCPT TO:<evil@example.com>\r\nDATA\r\n"));
  EXPECT_TRUE(mail.Header("Bcc").empty());
  int mail_commands = 0;
  for (const auto& verb : smtp.Commands()) mail_commands += verb == "MAIL" || verb == "RCPT";
  // Exactly one MAIL and one RCPT are sent: the command lines in the body never reach the command
  // stream.
  EXPECT_EQ(mail_commands, 2);
}

TEST_F(MailTest, AuthorAddressesUseTheRecipientDomain) {
  // Without 收信域名 a default domain is used. A set value that already begins with @ is appended as
  // given, so the result is 123456 followed by @mail.example.org, with no doubled @.
  EXPECT_EQ(AuthorMailAddress("123456"), "123456@qq.com");
  Set("收信域名", "@mail.example.org");
  EXPECT_EQ(AuthorMailAddress("123456"), "123456@mail.example.org");
}

// SendMailFrom works only after a successful SmtpConnectionTest. Before that it reports 未连接邮箱服务器
// and opens no connection. Afterwards it reuses the host, user and code the test was given, and a
// later failed test clears them again.
TEST_F(MailTest, TheTestMailGoesOverTheConnectionOpenedLast) {
  FakeSmtpServer smtp;
  Configure(smtp);
  EXPECT_EQ(SendMailFrom("tester", "friend@example.com", "测试可用", "测试可用"),
            "未连接邮箱服务器");
  EXPECT_EQ(smtp.Connections(), 0);

  // The connection test logs in with the typed values, not the stored ones.
  Set("邮箱授权码", "stale");
  // The stale stored code would fail the login, so success proves the typed code was used. No port
  // is passed, so it comes from the configured settings.
  ASSERT_TRUE(SmtpConnectionTest("localhost", "typed-user", kCode));
  ASSERT_EQ(smtp.Logins().size(), 1u);
  EXPECT_EQ(smtp.Logins()[0].user, "typed-user");
  EXPECT_EQ(smtp.Logins()[0].password, kCode);
  EXPECT_TRUE(smtp.StartTlsBeforeAuth());
  EXPECT_TRUE(smtp.Mails().empty());

  EXPECT_EQ(SendMailFrom("tester", "friend@example.com", "测试可用", "测试内容"), "");
  ASSERT_EQ(smtp.Mails().size(), 1u);
  // The sender is the given name at the configured 发信域名, and the login still uses the typed user.
  EXPECT_EQ(smtp.Mails()[0].from, "tester@163.com");
  EXPECT_EQ(smtp.Mails()[0].to, std::vector<std::string>{"friend@example.com"});
  EXPECT_EQ(smtp.Mails()[0].subject, platform::GbkToUtf8("测试可用"));
  EXPECT_EQ(smtp.Mails()[0].body, platform::GbkToUtf8("测试内容"));
  EXPECT_EQ(smtp.Logins().back().user, "typed-user");

  // A failed test forgets the connection.
  EXPECT_FALSE(SmtpConnectionTest("127.0.0.1", "typed-user", ""));
  EXPECT_EQ(SendMailFrom("tester", "friend@example.com", "测试可用", "测试可用"),
            "未连接邮箱服务器");
}

TEST_F(MailTest, ConnectionTestFailsWithoutStartTls) {
  FakeSmtpServer smtp({.offer_starttls = false});
  Configure(smtp);
  EXPECT_FALSE(SmtpConnectionTest("127.0.0.1", "razibot", kCode));
  EXPECT_TRUE(smtp.Logins().empty());
  EXPECT_FALSE(CodeLeaked(smtp));
}

TEST_F(MailTest, TheTestMailShowsTheServersRefusal) {
  FakeSmtpServer smtp;
  Configure(smtp);
  ASSERT_TRUE(SmtpConnectionTest("127.0.0.1", "razibot", kCode));
  // An address that is refused comes back to the caller as the 收信地址无效 text instead of a generic
  // failure.
  const std::string error = SendMailFrom("tester", "not an address", "测试可用", "测试可用");
  EXPECT_EQ(error, "收信地址无效");
}

}  // namespace
}  // namespace razi
