/*
 * Sends every wait to an installed replacement when one is set. Otherwise it appends the duration
 * to the file named by RAZI_WAIT_LOG, and failing that it sleeps for real. The mutex guards only
 * the swap of the installed function.
 */
#include "common/wait.h"

#include <cstdio>
#include <cstdlib>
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
    // The function is copied under the lock and called after the lock is released, so an installed
    // wait may itself call ReplaceWait without deadlocking on the non-recursive mutex.
    std::lock_guard guard(WaitLock());
    wait = InstalledWait();
  }
  if (wait) {
    wait(milliseconds);
    return;
  }
  if (const char* log = std::getenv("RAZI_WAIT_LOG"); log != nullptr && *log != '\0') {
    if (std::FILE* f = std::fopen(log, "ab")) {
      std::fprintf(f, "%lld\n", static_cast<long long>(milliseconds));
      std::fclose(f);
    }
    return;
  }
  platform::SleepMilliseconds(milliseconds);
}

WaitFunction ReplaceWait(WaitFunction wait) {
  std::lock_guard guard(WaitLock());
  WaitFunction previous = std::move(InstalledWait());
  InstalledWait() = std::move(wait);
  return previous;
}

}  // namespace razi
