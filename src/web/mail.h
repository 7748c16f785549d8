// Notification mail through the operator's mailbox ("机器设置.ini" [邮箱配置]).
//
// Settings of the section "邮箱配置" (docs/services.md, "Mail"):
//   邮箱服务器地址  SMTP server host                         no default
//   邮箱用户名      mailbox name without "@" and domain       no default
//   邮箱授权码      the mailbox's SMTP authorisation code     no default
//   端口            SMTP port                                 25
//   发信域名        the provider's domain of the sender       empty: the server host without
//                                                             one leading "smtp." or "mail."
//   收信域名        the domain of the authors' mailboxes      "qq.com"
//   证书文件        PEM file of the authorities to trust      empty: the system's store
// Every conversation needs STARTTLS and a verified certificate before the login; the
// authorisation code never appears in a log line or an error text.
#pragma once

#include <string>

namespace razi {

// Sends one mail from the configured mailbox. Subject and body are GBK texts; the mail carries
// them as UTF-8. The conversation is bounded by 3000 ms. Empty text when the server accepted the
// mail, otherwise the reason (GBK, without the authorisation code). SendMail
// (delivery/notification_mail.h) is the form that logs the reason.
std::string TrySendMail(const std::string& recipient, const std::string& subject,
                        const std::string& body);

// The address an author's mail goes to: the UserQQ at the recipient mail domain.
std::string AuthorMailAddress(const std::string& user);

// ---- For the settings page ----

// The connection test: connects to `host` with the user name and authorisation code as typed
// (port and trusted authorities from the settings), time-out 2000 ms, upgrades to TLS and logs
// in. True on success; the connection is then remembered for SendMailFrom. A failed test
// forgets the remembered connection.
bool SmtpConnectionTest(const std::string& host, const std::string& user,
                        const std::string& password);

// The test mail: from `sender_user` + "@" + the sender domain to `recipient`, over the mail
// connection opened last (by SmtpConnectionTest or a successful SendMail). Empty text on
// success, otherwise the error text (GBK) to show.
std::string SendMailFrom(const std::string& sender_user, const std::string& recipient,
                         const std::string& subject, const std::string& body);

// Forgets the mail connection opened last.
void ForgetMailConnection();

}  // namespace razi
