// Intake of the events that are not group messages: private messages and the host's normal
// events (joining and leaving groups, friends added and removed).
#pragma once

#include <string>

namespace razi {

int HandlePrivateMessage(const std::string& context, const std::string& sender,
                         const std::string& text);
int HandleNormalEvent(const std::string& context, const std::string& target,
                      const std::string& event_type);

}  // namespace razi
