#include "web/mail.h"

namespace razi {

// The mail client is not wired yet: every mail fails, and callers go on without it.
bool SendMail(const std::string&, const std::string&, const std::string&) { return false; }

std::string AuthorMailAddress(const std::string& user) { return user + "@qq.com"; }

}  // namespace razi
