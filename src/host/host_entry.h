// Calls the host's request entry at a raw address.
#pragma once

#include <cstdint>

namespace razi {

// Passes `request` to the entry and returns its answer pointer (may be null). Works whether or
// not the entry removes its argument from the stack.
const char* CallHostEntry(std::uintptr_t address, const char* request);

}  // namespace razi
