// The Windows build of the tests has no fake mail server (it needs OpenSSL): this one listens
// nowhere and records nothing, and the tests that need a real one skip (RAZI_NEEDS_FAKE_SMTP).
#include "support/fake_smtp_server.h"

namespace razi::test {

FakeSmtpServer::FakeSmtpServer(Options options) : options_(options) {}
FakeSmtpServer::~FakeSmtpServer() = default;

std::string FakeSmtpServer::Mail::Header(std::string_view) const { return {}; }
std::vector<std::pair<std::string, std::string>> FakeSmtpServer::MailSettings() const { return {}; }
std::vector<FakeSmtpServer::Mail> FakeSmtpServer::Mails() const { return {}; }
std::vector<FakeSmtpServer::Login> FakeSmtpServer::Logins() const { return {}; }
std::vector<std::string> FakeSmtpServer::Commands() const { return {}; }
std::string FakeSmtpServer::Received() const { return {}; }
bool FakeSmtpServer::StartTlsBeforeAuth() const { return false; }

}  // namespace razi::test
