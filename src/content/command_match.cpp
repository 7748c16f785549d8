#include "content/command_match.h"

#include "common/text.h"
#include "host/host_api.h"

namespace razi::content {

std::string TargetByDigits(const GroupMessage& msg) {
  std::string digits = DigitsOnly(msg.text);
  return digits.size() < 5 ? msg.user : digits;
}

std::string TargetByRest(const GroupMessage& msg, std::string_view word) {
  if (msg.text.size() < 10) return msg.user;
  const std::string rest = RemoveEverywhere(msg.text, word);
  std::string target = DigitsOnly(HostApi::MentionedId(rest));
  // The number goes into a web address: only its digits are used.
  if (target.size() < 5) target = DigitsOnly(rest);
  return target.size() < 5 ? msg.user : target;
}

}  // namespace razi::content
