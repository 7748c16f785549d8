// Notification mail to authors: a mail through the configured mailbox whose failure goes to the
// host log.
#pragma once

#include <string>

namespace razi {

// Sends one mail (TrySendMail, web/mail.h); true when the server accepted it. A failure is
// written to the host log as "邮件发送失败>" + the reason (never the authorisation code).
bool SendMail(const std::string& recipient, const std::string& subject, const std::string& body);

}  // namespace razi
