// Sender identity: the gate in front of the handler chain and the bound QQ number of a sender.
#pragma once

#include <string>

namespace razi {

// Decides whether the sender may use the bot; when not, it has already replied.
bool IdentityGate(const std::string& context, const std::string& group, const std::string& sender,
                  const std::string& cleaned_text);

// The QQ number the sender bound, or "无".
std::string GetBoundQQ(const std::string& sender);

}  // namespace razi
