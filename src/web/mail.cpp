/*
 * Reads the mail settings, builds an SMTP server description from them and sends single plain-text
 * mails through the platform SMTP transport. TrySendMail and SmtpConnectionTest both build their
 * server through MakeServer. When either succeeds, it stores a copy in last_connection under
 * connection_mutex. SendMailFrom reuses that stored copy, so it can send only after one of them
 * has succeeded; a failed test or ForgetMailConnection clears it. Deliver is the common sending
 * path: it checks the addresses, adds date and message id, builds the MIME text, sends it and
 * masks the credentials in any error text.
 */
#include "web/mail.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "store/ini_store.h"
#include "web/mail_message.h"
#include "web/smtp_transport.h"

namespace razi {
namespace {

// Every Setting lookup reads keys of this section of kSettingsFile; the keys and their defaults
// are listed in mail.h.
constexpr std::string_view kMailSection = "邮箱配置";
constexpr long kSendTimeoutMs = 3000;
constexpr long kConnectionTestTimeoutMs = 2000;
constexpr std::string_view kDefaultRecipientDomain = "qq.com";

// Passes the fallback on to IniStore::ReadValue, so a key that has no value gives the fallback
// text.
std::string Setting(std::string_view key, std::string_view fallback = "") {
  return IniStore::ReadValue(kSettingsFile, kMailSection, key, fallback);
}

// Accepts only plain decimal digits; a sign, a space or any other character gives 25. The port >
// 65535 test comes before the next multiplication, so the value cannot overflow. Example "700000":
// after "70000" the next digit finds port > 65535 and returns 25. Empty text or "0" ends with port
// 0 and also gives 25.
int PortSetting() {
  const std::string text = Setting("端口", "25");
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || port > 65535) return 25;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : 25;
}

// Any number of leading '@' are dropped, so "@example.org" and "example.org" give the same domain.
// A value made only of '@' gives empty text, which the callers then replace with their own
// default.
std::string Domain(std::string_view key, std::string_view fallback) {
  std::string domain = Setting(key, fallback);
  while (!domain.empty() && domain.front() == '@') domain.erase(0, 1);
  return domain;
}

// The server as the settings describe it, with the given host, user and code. Sets `error` when
// the settings cannot give one.
std::optional<web::SmtpServer> MakeServer(const std::string& host, const std::string& user,
                                          const std::string& password, long timeout_ms,
                                          std::string& error) {
  // All three credentials must be present before the host is checked or any file is read.
  if (host.empty() || user.empty() || password.empty()) {
    error = "邮箱配置不完整";
    return std::nullopt;
  }
  web::SmtpServer server;
  // CleanMailHost rejects rather than repairs, so a host with stray characters stops here instead
  // of reaching the transport.
  server.host = web::CleanMailHost(host);
  if (server.host.empty()) {
    error = "邮箱服务器地址无效";
    return std::nullopt;
  }
  server.port = PortSetting();
  server.user = user;
  server.password = password;
  server.timeout_ms = timeout_ms;
  // The certificate file is optional. When one is named but cannot be read, or is empty, the
  // server is refused; it does not fall back to the system store.
  if (const std::string ca_file = Setting("证书文件"); !ca_file.empty()) {
    auto pem = platform::ReadWholeFile(ca_file);
    if (!pem || pem->empty()) {
      error = "证书文件无法读取";
      return std::nullopt;
    }
    server.ca_pem = std::move(*pem);
  }
  return server;
}

// Builds "<seconds.pid.counter@domain>". The process-wide atomic counter makes two ids differ even
// when the same process makes them within the same second, and even from different threads.
std::string NextMessageId(const std::string& domain) {
  static std::atomic<unsigned> counter{0};
  std::string id(1, '<');
  id += std::to_string(static_cast<long long>(std::time(nullptr)));
  id += '.';
  id += std::to_string(platform::CurrentProcessId());
  id += '.';
  id += std::to_string(++counter);
  id += '@';
  id += domain;
  id += '>';
  return id;
}

// One mail over one conversation with the server. Empty text on success.
std::string Deliver(const web::SmtpServer& server, const std::string& sender_user,
                    const std::string& recipient, const std::string& subject,
                    const std::string& body) {
  // Without a sender domain of its own the mail goes from the provider's domain, which the
  // server's host name tells ("smtp.163.com": "163.com").
  std::string sender_domain = Domain("发信域名", "");
  // An empty or all-'@' sender domain setting falls back to the domain taken from the server host.
  if (sender_domain.empty()) sender_domain = web::MailDomainOfHost(server.host);
  // CleanMailAddress returns empty text unless there is exactly one '@' with text on both sides.
  // That guarantees the find('@') used for the message id below.
  const std::string from = web::CleanMailAddress(sender_user + "@" + sender_domain);
  if (from.empty()) return "发信地址无效";
  const std::string to = web::CleanMailAddress(recipient);
  if (to.empty()) return "收信地址无效";
  web::MailParts parts;
  parts.from = from;
  parts.to = to;
  // The message declares UTF-8, so the GBK texts are converted here. The addresses are ASCII-only
  // after cleaning and need no conversion.
  parts.subject = platform::GbkToUtf8(subject);
  parts.body = platform::GbkToUtf8(body);
  parts.date = web::MailDateText(static_cast<std::int64_t>(std::time(nullptr)));
  parts.message_id = NextMessageId(from.substr(from.find('@') + 1));
  web::SmtpMail mail{from, to, web::BuildMailMessage(parts)};
  std::string error = web::PlatformSmtpTransport().Send(server, mail);
  // A one-character error is widened to "mail error". Callers therefore see either empty text or a
  // reason of at least two characters.
  if (!error.empty() && error.size() < 2) error = "mail error";
  // Masks the authorisation code, and its Base64 forms, in whatever the transport reported.
  return web::HideSecret(error, server.user, server.password);
}

// The mail connection opened last, for the test mail.
std::mutex connection_mutex;
// Holds a full copy of the server, password included, and is only read or written under
// connection_mutex.
std::optional<web::SmtpServer> last_connection;

void Remember(const web::SmtpServer& server) {
  std::lock_guard lock(connection_mutex);
  last_connection = server;
}

}  // namespace

std::string TrySendMail(const std::string& recipient, const std::string& subject,
                        const std::string& body) {
  std::string error;
  const auto server = MakeServer(Setting("邮箱服务器地址"), Setting("邮箱用户名"),
                                 Setting("邮箱授权码"), kSendTimeoutMs, error);
  // Deliver runs only when MakeServer succeeded; otherwise error already holds MakeServer's
  // reason.
  if (server) error = Deliver(*server, server->user, recipient, subject, body);
  // On success the server is remembered, so a later SendMailFrom can reuse it.
  if (server && error.size() < 2) {
    Remember(*server);
    return {};
  }
  // Guarantees that a failure never comes back as empty text, which callers would read as success.
  return error.empty() ? std::string("mail error") : error;
}

// The user part is used exactly as given; only the domain comes from the settings.
std::string AuthorMailAddress(const std::string& user) {
  std::string domain = Domain("收信域名", kDefaultRecipientDomain);
  // Covers a setting made only of '@', which Domain reduces to empty text.
  if (domain.empty()) domain = kDefaultRecipientDomain;
  return user + "@" + domain;
}

bool SmtpConnectionTest(const std::string& host, const std::string& user,
                        const std::string& password) {
  std::string error;
  auto server = MakeServer(host, user, password, kConnectionTestTimeoutMs, error);
  // CheckLogin only logs in; no mail is sent by the test.
  if (server) error = web::PlatformSmtpTransport().CheckLogin(*server);
  if (server && error.empty()) {
    Remember(*server);
    return true;
  }
  // A failed test also drops a connection remembered earlier by a successful TrySendMail.
  ForgetMailConnection();
  return false;
}

std::string SendMailFrom(const std::string& sender_user, const std::string& recipient,
                         const std::string& subject, const std::string& body) {
  std::optional<web::SmtpServer> server;
  {
    std::lock_guard lock(connection_mutex);
    // The copy is taken under the lock and the lock is released before sending. A slow
    // conversation therefore does not block other callers, and a concurrent ForgetMailConnection
    // does not affect a send already under way.
    server = last_connection;
  }
  // No test or send has succeeded yet, or the remembered connection was forgotten.
  if (!server) return "未连接邮箱服务器";
  return Deliver(*server, sender_user, recipient, subject, body);
}

void ForgetMailConnection() {
  std::lock_guard lock(connection_mutex);
  last_connection.reset();
}

}  // namespace razi
