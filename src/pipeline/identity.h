// Sender identity: the gate in front of the handler chain, the binding command with the
// registration it performs, and the lookups between SenderId, UserQQ and nickname.
#pragma once

#include <string>
#include <string_view>

namespace razi {

// Decides whether the sender may use the bot; when not, it has already replied.
bool IdentityGate(const std::string& context, const std::string& group, const std::string& sender,
                  const std::string& cleaned_text);

// Lookups; each answers "无" for a missing entry.
std::string GetBoundQQ(std::string_view sender);
std::string GetBindingMark(std::string_view user);
std::string GetNickname(std::string_view user);
std::string GetQQByNickname(std::string_view nickname);
// The owner's QQ number: "机器设置.ini" [主人QQ] "QQ" when it holds a number, else empty text.
// There is no built-in owner: binding is unverified, so any built-in number could be bound by
// anybody.
std::string OwnerQQ();
// The one owner rule of every owner command, the review commands, the backup and the private loop
// task: the UserQQ is the configured owner number. With no owner set nobody is the owner.
bool IsOwner(std::string_view user_qq);

// The prompt sent to unbound users when "绑定QQ提示" is not set.
const char* DefaultBindingPrompt();

// The web address of a QQ number's avatar picture at size 140.
std::string AvatarUrl(std::string_view qq);
// The nickname of a QQ number from the member-information service, or from the host when the
// service has none.
std::string FetchQQNickname(std::string_view qq);
// A nickname made fit to be stored and sent: no "?", no line breaks, no "=", no host separator,
// no leading "[" or ";", no blanks at either end.
std::string StorableNickname(std::string_view nickname);

}  // namespace razi
