#include "common/wait.h"

#include <mutex>

#include "platform/platform.h"

namespace razi {
namespace {

std::mutex& WaitLock() {
  static std::mutex lock;
  return lock;
}

WaitFunction& InstalledWait() {
  static WaitFunction wait;
  return wait;
}

}  // namespace

void WaitMilliseconds(std::int64_t milliseconds) {
  WaitFunction wait;
  {
    std::lock_guard guard(WaitLock());
    wait = InstalledWait();
  }
  if (wait) {
    wait(milliseconds);
    return;
  }
  platform::WaitPumpingMessages(milliseconds);
}

WaitFunction ReplaceWait(WaitFunction wait) {
  std::lock_guard guard(WaitLock());
  WaitFunction previous = std::move(InstalledWait());
  InstalledWait() = std::move(wait);
  return previous;
}

}  // namespace razi
