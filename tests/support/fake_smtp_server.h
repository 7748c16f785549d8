// A mail server on 127.0.0.1 for tests: speaks enough SMTP for a client to greet it, upgrade to
// TLS with STARTTLS (a certificate for 127.0.0.1 and localhost, generated at start and signed by
// itself; CaFile() is a PEM file a client can trust), log in with AUTH PLAIN or AUTH LOGIN and
// deliver mails, and records everything. Started on a free port by the constructor, stopped by
// the destructor; one conversation at a time.
//
//   FakeSmtpServer smtp;
//   ... send a mail to 127.0.0.1:smtp.Port() trusting smtp.CaFile() ...
//   EXPECT_EQ(smtp.Mails().at(0).subject, "测试");   // decoded, UTF-8
//   EXPECT_TRUE(smtp.StartTlsBeforeAuth());
#pragma once

// The fake mail server speaks TLS through OpenSSL, which the Windows build of the tests does not
// have: there it starts nothing, and each test that talks to it begins with RAZI_NEEDS_FAKE_SMTP()
// and skips (the Windows mail client, over Schannel, is checked by razi-wine-mail-check).
#if defined(_WIN32)
#define RAZI_NEEDS_FAKE_SMTP() GTEST_SKIP() << "the fake mail server needs OpenSSL (POSIX only)"
#else
#define RAZI_NEEDS_FAKE_SMTP() static_cast<void>(0)
#endif

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace razi::test {

class FakeSmtpServer {
 public:
  struct Options {
    bool offer_starttls = true;    // without it, AUTH is offered in the clear (as bait)
    bool refuse_starttls = false;  // offers STARTTLS but answers it with 454
    bool accept_login = true;      // false: every AUTH is refused with 535
    bool silent = false;           // accepts connections and never says a word
  };

  struct Login {
    std::string mechanism;  // "PLAIN" or "LOGIN"
    std::string user, password;
    bool over_tls = false;
  };

  struct Mail {
    std::string from;             // MAIL FROM address, without "<>"
    std::vector<std::string> to;  // RCPT TO addresses
    std::string data;             // the message as delivered, dot-stuffing undone
    std::string subject;          // Subject header, encoded words decoded (UTF-8)
    std::string body;             // body, transfer encoding undone (UTF-8)
    std::string Header(std::string_view name) const;  // first header of that name, unfolded
    bool over_tls = false;
  };

  FakeSmtpServer() : FakeSmtpServer(Options{}) {}
  explicit FakeSmtpServer(Options options);
  ~FakeSmtpServer();
  FakeSmtpServer(const FakeSmtpServer&) = delete;
  FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

  int Port() const { return port_; }
  // The server's certificate as a PEM file: trusting it lets a client verify the server.
  std::filesystem::path CaFile() const { return dir_.Path() / "fake-smtp-ca.pem"; }
  std::string CaPem() const { return ca_pem_; }

  // The keys and values (GBK) of "机器设置.ini" [邮箱配置] that send the plugin's mail here:
  // server 127.0.0.1, user "razibot", authorisation code kCode, this port, sender domain
  // "163.com", this certificate trusted. Write them with IniStore or into the plugin's file.
  static constexpr const char* kCode = "AuthCode9xQ";
  std::vector<std::pair<std::string, std::string>> MailSettings() const;

  std::vector<Mail> Mails() const;
  std::vector<Login> Logins() const;
  // The command verbs in the order received ("EHLO", "STARTTLS", "AUTH", "MAIL", ...), over
  // every conversation.
  std::vector<std::string> Commands() const;
  // Everything clients sent, byte for byte, over every conversation (before TLS in the clear,
  // after it decrypted).
  std::string Received() const;
  // True when at least one AUTH was seen and every AUTH came inside a TLS session.
  bool StartTlsBeforeAuth() const;
  // Number of connections accepted so far.
  int Connections() const { return connections_.load(); }

 private:
  class Conversation;
  void Serve();
  void Converse(int fd);

  Options options_;
  TempDir dir_;
  std::string ca_pem_;
  void* ssl_ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<Mail> mails_;
  std::vector<Login> logins_;
  std::vector<std::string> commands_;
  std::string received_;
};

}  // namespace razi::test
