// An exclusive lock on a file, as embedded databases hold on their files: taken without waiting,
// held until released or until the process ends (the system releases it then, also when the
// process is killed). flock on POSIX, LockFileEx on Windows; the lock covers one byte far past the
// end of the (empty) file, so reading or copying the file is never blocked by it.
#pragma once

#include <memory>
#include <string>

namespace razi::platform {

class FileLock {
 public:
  virtual ~FileLock() = default;  // releases the lock
};

// Opens the file (created when missing, readable by its owner only on POSIX) and takes its lock.
// nullptr when another holder has it (another process, or another FileLock of this one) or the
// file cannot be opened. The handle is not inherited by child processes.
std::unique_ptr<FileLock> TryLockFile(const std::string& gbk_path);

}  // namespace razi::platform
