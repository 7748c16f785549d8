// A file kept open for appending, for a log written record by record (the store's journal): one
// open for many records instead of one per record. Implemented beside the other file functions
// in posix/ and win32/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace razi::platform {

// Closed by Close() or when destroyed. A file that is to be renamed or removed must be closed
// first (Windows refuses to rename an open file).
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { Close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file at `path` (a GBK path, created when missing) unless it is open already;
  // false when it cannot be opened.
  bool Open(const std::string& path);
  bool IsOpen() const { return handle_ != kClosed; }
  // Appends at the end, as AppendToFile does: with `sync` the bytes are on the disk when this
  // returns. False when not open or not all bytes were written.
  bool Append(std::string_view bytes, bool sync);
  void Close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // a file descriptor or a HANDLE
};

}  // namespace razi::platform
