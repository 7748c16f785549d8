#include "pipeline/identity.h"

namespace razi {

// Binding is not built yet: every sender passes and stands for their own number.
bool IdentityGate(const std::string&, const std::string&, const std::string&,
                  const std::string&) {
  return true;
}

std::string GetBoundQQ(const std::string& sender) { return sender.empty() ? "无" : sender; }

}  // namespace razi
