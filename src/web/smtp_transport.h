// The wire under the mail client: one SMTP conversation with a server.
//
// Every conversation is protected the same way on every platform: the server must offer
// STARTTLS and the TLS session must be up, with the server's certificate verified against the
// host name, before the user name and authorisation code are sent. A server that offers no
// STARTTLS gets no credentials and the conversation fails. Linux speaks SMTP through libcurl; the
// Windows build has a small SMTP dialogue over the platform's TLS (src/platform/win32/).
#pragma once

#include <string>

namespace razi::web {

struct SmtpServer {
  std::string host;  // clean host name (CleanMailHost)
  int port = 25;
  std::string user;      // login name
  std::string password;  // the mailbox's authorisation code
  long timeout_ms = 3000;  // bound of the whole conversation
  // PEM text of the certificate authorities to trust instead of the system's store; empty for
  // the system's store.
  std::string ca_pem;
};

struct SmtpMail {
  std::string from;     // clean envelope sender
  std::string to;       // clean envelope recipient
  std::string message;  // the whole message (BuildMailMessage), CR LF lines, not dot-stuffed
};

class SmtpTransport {
 public:
  virtual ~SmtpTransport() = default;
  // Connects, upgrades to TLS, logs in and says goodbye. Empty text on success, else a short
  // error text that never holds the authorisation code.
  virtual std::string CheckLogin(const SmtpServer& server) = 0;
  // One whole conversation delivering one mail. Empty text on success, else the error text.
  virtual std::string Send(const SmtpServer& server, const SmtpMail& mail) = 0;
};

// The platform's mail transport.
SmtpTransport& PlatformSmtpTransport();

}  // namespace razi::web
