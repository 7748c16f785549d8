/*
 * Takes an exclusive, non-waiting lock on one byte of a file, opened or created from its GBK path
 * converted to UTF-16. The returned LockFileExLock unlocks that byte and closes the handle when
 * destroyed. The share flags leave the file open to other readers and writers, so only the byte
 * lock keeps a second holder out.
 */
#include <windows.h>

#include <string>

#include "platform/file_lock.h"

namespace razi::platform {
namespace {

// The locked byte: 1 GiB into the file, where its (empty) content never reaches.
constexpr DWORD kLockedOffset = 0x40000000;

class LockFileExLock final : public FileLock {
 public:
  explicit LockFileExLock(HANDLE file) : file_(file) {}
  ~LockFileExLock() override {
    OVERLAPPED at{};
    at.Offset = kLockedOffset;
    UnlockFileEx(file_, 0, 1, 0, &at);
    CloseHandle(file_);
  }

 private:
  HANDLE file_;
};

std::wstring Wide(const std::string& gbk) {
  // Converts code page 936 to UTF-16. The first call measures and the second converts, and a
  // failed measure gives an empty string.
  const int n = MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::unique_ptr<FileLock> TryLockFile(const std::string& gbk_path) {
  // Default security attributes: the handle is not inherited by child processes.
  HANDLE file = CreateFileW(Wide(gbk_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  OVERLAPPED at{};
  at.Offset = kLockedOffset;
  // LOCKFILE_FAIL_IMMEDIATELY makes a byte already locked elsewhere fail at once with nullptr.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<LockFileExLock>(file);
}

}  // namespace razi::platform
