/*
 * Keeps the latest message's context in one function-local string; setting it also sends the log
 * lines kept before any context existed.
 */
#include "pipeline/current_context.h"

#include "pipeline/reply.h"

namespace razi {
namespace {
std::string& Storage() {
  static std::string context;
  return context;
}
}  // namespace

const std::string& CurrentContext() { return Storage(); }
void SetCurrentContext(const std::string& context) {
  Storage() = context;
  SendKeptLogLines(context);
}

}  // namespace razi
