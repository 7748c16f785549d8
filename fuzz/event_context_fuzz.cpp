// The EventContext reader: any text the host hands over reads as fields, never as a crash.
#include <cstdint>
#include <string>

#include "host/event_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string context(reinterpret_cast<const char*>(data), size);
  const razi::EventFields fields = razi::ReadEventContext(context);
  (void)fields;
  return 0;
}
