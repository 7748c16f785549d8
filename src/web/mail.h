// Notification mail through the operator's mailbox ("机器设置.ini" [邮箱配置]).
#pragma once

#include <string>

namespace razi {

// Sends one mail from the configured mailbox; true when the server accepted it.
bool SendMail(const std::string& recipient, const std::string& subject, const std::string& body);

// The address an author's mail goes to: the UserQQ at the recipient mail domain.
std::string AuthorMailAddress(const std::string& user);

}  // namespace razi
