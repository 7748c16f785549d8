/*
 * Sends one mail through TrySendMail, whose non-empty result is a failure reason that is logged.
 */
#include "delivery/notification_mail.h"

#include "pipeline/reply.h"
#include "web/mail.h"

namespace razi {

bool SendMail(const std::string& recipient, const std::string& subject, const std::string& body) {
  const std::string error = TrySendMail(recipient, subject, body);
  // An empty reason means the server accepted the mail.
  if (error.empty()) return true;
  WriteLog("邮件发送失败>" + error);
  return false;
}

}  // namespace razi
