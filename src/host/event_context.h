// The EventContext: the JSON text the host passes first to every message and event export.
#pragma once

#include <cstdint>
#include <string>

namespace razi {

struct EventFields {
  std::uintptr_t api = 0;  // address of the host's request entry; 0 when missing or not a number
  std::string plugin_id;
  std::string msg_id;
  std::string event_id;
};

// Reads the four members the plugin uses. Members may be texts or numbers (numbers read as their
// decimal text); anything missing reads as empty, and a text that is not JSON reads as all empty.
EventFields ReadEventContext(const std::string& context);

}  // namespace razi
