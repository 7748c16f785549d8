/*
 * Takes an exclusive, non-waiting flock on a file, creating it if missing. The returned FlockLock
 * owns the descriptor and holds the lock until it is destroyed.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/file_lock.h"
#include "platform/platform.h"

namespace razi::platform {
namespace {

class FlockLock final : public FileLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // closing the descriptor releases the lock

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileLock> TryLockFile(const std::string& gbk_path) {
  const int fd = ::open(GbkToUtf8(gbk_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // LOCK_NB makes a lock held elsewhere fail at once with nullptr instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FlockLock>(fd);
}

}  // namespace razi::platform
