// CurrentContext: the EventContext of the latest group or private message, for helpers that
// have no context argument (the log line, for one).
#pragma once

#include <string>

namespace razi {

const std::string& CurrentContext();
void SetCurrentContext(const std::string& context);

}  // namespace razi
