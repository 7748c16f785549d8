// Checks the Windows mail client (SMTP over Winsock with Schannel, as linked into razi.dll)
// against the local fake mail server of tests/support/fake_smtp.py: STARTTLS before the login,
// the Chinese subject and body arriving as sent, no credentials for a server without STARTTLS or
// with a certificate nobody trusts, and an unreachable server failing.
//
//   RAZI_FAKE_SMTP="STARTTLS_PORT PLAIN_PORT CERTIFICATE RECORDS SILENT_PORT" razi-wine-mail-check.exe
//
// (the first output line of fake_smtp.py; the two files may be POSIX paths, read through Wine's
// Z: drive). Exit code 0 when every check passed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "delivery/notification_mail.h"
#include "host/plugin.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "web/mail.h"
#include "web/smtp_transport.h"

namespace {

int failures = 0;
int checks = 0;

// `what` is GBK (this file compiles to GBK like the plugin); printed as UTF-8.
void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", razi::platform::GbkToUtf8(what).c_str());
  ++checks;
  if (!ok) ++failures;
}

// A POSIX path as Wine sees it (its Z: drive is the root folder).
std::string WindowsPath(std::string path) {
  if (path.empty() || path.front() != '/') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

struct FakeSmtp {
  int starttls_port = 0, plain_port = 0, silent_port = 0;
  std::string certificate, records;

  std::vector<nlohmann::json> Records(const std::string& event, int port) const {
    std::vector<nlohmann::json> found;
    std::ifstream in(records, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      auto entry = nlohmann::json::parse(line, nullptr, false);
      if (!entry.is_discarded() && entry.value("event", "") == event &&
          entry.value("port", 0) == port)
        found.push_back(entry);
    }
    return found;
  }
};

void Set(const char* key, const std::string& value) {
  razi::IniStore::WriteValue(razi::kSettingsFile, "邮箱配置", key, value);
}

// Line breaks as the server's decoder hands them back: LF only, none at the end.
std::string Lines(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void CheckMail(const FakeSmtp& smtp) {
  using razi::platform::GbkToUtf8;
  using razi::web::PlatformSmtpTransport;
  using razi::web::SmtpServer;
  const std::string code = "AuthCode9xQ";
  const int tls_port = smtp.starttls_port;

  // The first TLS session of a process loads the TLS library, which under an emulated Wine can
  // take longer than a mail's time-out: one handshake first, without a trusted certificate, so
  // it ends before any login.
  const std::string warm_up = PlatformSmtpTransport().CheckLogin(
      SmtpServer{"localhost", tls_port, "razibot", code, 120000, ""});
  std::printf("     first TLS session: %s\n", warm_up.c_str());
  Check(warm_up.find("not trusted") != std::string::npos &&
            warm_up.find(code) == std::string::npos &&
            smtp.Records("auth", tls_port).empty(),
        "mail: a certificate nobody trusts ends the conversation before the login");

  Set("邮箱服务器地址", "localhost");
  Set("邮箱用户名", "razibot");
  Set("邮箱授权码", code);
  Set("端口", std::to_string(tls_port));
  Set("发信域名", "163.com");
  Set("证书文件", smtp.certificate);

  const std::string body = "⊙ω⊙你的漂流瓶上热门啦！！！\r\n瓶子编号：1001\r\n.\r\n..末行";
  Check(razi::SendMail(razi::AuthorMailAddress("123456"), "【razi】", body),
        "mail: SendMail delivers through the server that offers STARTTLS");
  auto mails = smtp.Records("mail", tls_port);
  bool delivered = mails.size() == 1 && mails[0]["from"] == "razibot@163.com" &&
                   mails[0]["to"] == nlohmann::json::array({"123456@qq.com"}) &&
                   mails[0]["tls"] == true;
  Check(delivered, "mail: one mail from razibot@163.com to 123456@qq.com, inside TLS");
  Check(delivered && mails[0]["subject"] == GbkToUtf8("【razi】"),
        "mail: the decoded subject is 【razi】");
  Check(delivered && Lines(mails[0]["body"].get<std::string>()) == Lines(GbkToUtf8(body)),
        "mail: the decoded Chinese body arrives as sent, dot lines included");
  auto logins = smtp.Records("auth", tls_port);
  Check(logins.size() == 1 && logins[0]["user"] == "razibot" && logins[0]["password"] == code &&
            logins[0]["tls"] == true,
        "mail: the login came inside TLS with the configured user and code");
  std::vector<std::string> verbs;
  for (const auto& c : smtp.Records("command", tls_port))
    verbs.push_back(c["verb"].get<std::string>());
  std::size_t auth = 0;
  while (auth < verbs.size() && verbs[auth] != "AUTH") ++auth;
  Check(auth >= 3 && auth < verbs.size() && verbs[auth - 3] == "EHLO" &&
            verbs[auth - 2] == "STARTTLS" && verbs[auth - 1] == "EHLO",
        "mail: EHLO, STARTTLS, EHLO, then AUTH");

  Set("端口", std::to_string(smtp.plain_port));
  Check(!razi::SendMail("123456@qq.com", "【razi】", "正文"),
        "mail: a server without STARTTLS fails the mail");
  Check(smtp.Records("auth", smtp.plain_port).empty() &&
            smtp.Records("mail", smtp.plain_port).empty() &&
            !smtp.Records("command", smtp.plain_port).empty(),
        "mail: a server without STARTTLS receives no credentials");

  Set("端口", std::to_string(tls_port));
  Set("证书文件", "");
  std::size_t logins_before = smtp.Records("auth", tls_port).size();
  std::size_t mails_before = smtp.Records("mail", tls_port).size();
  Check(!razi::SendMail("123456@qq.com", "【razi】", "正文"),
        "mail: a certificate the system does not trust fails the mail");
  Check(smtp.Records("auth", tls_port).size() == logins_before &&
            smtp.Records("mail", tls_port).size() == mails_before,
        "mail: an untrusted server receives no credentials");

  Set("证书文件", smtp.certificate);
  Set("端口", "1");
  Check(!razi::SendMail("123456@qq.com", "【razi】", "正文"), "mail: an unreachable server fails");

  SmtpServer silent{"localhost", smtp.silent_port, "razibot", code, 300, ""};
  const std::string silence = PlatformSmtpTransport().Send(
      silent, {"razibot@163.com", "1@qq.com", "Subject: x\r\n\r\nx\r\n"});
  Check(silence == "greeting: the mail server stopped answering",
        "mail: a server that never answers is left at the time-out");

  Set("端口", std::to_string(tls_port));
  Check(razi::SmtpConnectionTest("localhost", "typed-user", code),
        "mail: the connection test logs in over TLS");
  logins = smtp.Records("auth", tls_port);
  Check(!logins.empty() && logins.back()["user"] == "typed-user" && logins.back()["tls"] == true,
        "mail: the connection test uses the typed user name");
  mails_before = smtp.Records("mail", tls_port).size();
  Check(razi::SendMailFrom("tester", "friend@example.com", "测试可用", "测试内容").empty(),
        "mail: the test mail goes over the tested connection");
  mails = smtp.Records("mail", tls_port);
  Check(mails.size() == mails_before + 1 && mails.back()["from"] == "tester@163.com" &&
            mails.back()["subject"] == GbkToUtf8("测试可用") &&
            Lines(mails.back()["body"].get<std::string>()) == GbkToUtf8("测试内容"),
        "mail: the test mail arrives with its subject and body");

  // Longer than one TLS record: the message goes out in pieces and arrives whole.
  std::string long_body;
  while (long_body.size() < 40000) long_body += "第" + std::to_string(long_body.size()) + "行\r\n";
  mails_before = mails.size();
  Check(razi::SendMailFrom("tester", "friend@example.com", "长邮件", long_body).empty(),
        "mail: a mail of 40000 bytes is accepted");
  mails = smtp.Records("mail", tls_port);
  Check(mails.size() == mails_before + 1 &&
            Lines(mails.back()["body"].get<std::string>()) == Lines(GbkToUtf8(long_body)),
        "mail: a mail of 40000 bytes arrives whole");
}

}  // namespace

int main() {
  const char* setup = std::getenv("RAZI_FAKE_SMTP");
  if (setup == nullptr || *setup == '\0') {
    std::printf("no fake mail server given (RAZI_FAKE_SMTP): mail checks skipped\n");
    return 0;
  }
  FakeSmtp smtp;
  std::istringstream fields(setup);
  fields >> smtp.starttls_port >> smtp.plain_port >> smtp.certificate >> smtp.records >>
      smtp.silent_port;
  smtp.certificate = WindowsPath(smtp.certificate);
  smtp.records = WindowsPath(smtp.records);

  namespace fs = std::filesystem;
  const fs::path data = fs::current_path() / "wine-mail-run" / "plugin_data" / "razi";
  std::error_code ignored;
  fs::remove_all(fs::current_path() / "wine-mail-run", ignored);
  fs::create_directories(data);
  const std::u8string utf8 = data.u8string();
  razi::SetDataDir(razi::platform::Utf8ToGbk(std::string(utf8.begin(), utf8.end())) + "\\");

  CheckMail(smtp);
  std::printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? 0 : 1;
}
