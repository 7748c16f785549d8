// The plugin's only door to the operating system. Everything outside this folder is portable;
// the POSIX and Win32 implementations live side by side in posix/ and win32/.
//
// Paths are GBK texts, as every text inside the plugin. On POSIX they are converted to UTF-8 at
// this boundary, on Windows to UTF-16.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace razi::platform {

// Separator between path components: "\" on Windows, "/" elsewhere.
extern const char kPathSeparator;

// Folder of the host executable, without a trailing separator. The environment variable
// RAZI_RUN_DIR, when set and not empty, replaces it.
std::string HostRunDirectory();

// ---- Files -------------------------------------------------------------------------------

struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};

bool DirectoryExists(const std::string& path);
// Creates one folder level; false when it could not be created (it may already exist).
bool MakeDirectory(const std::string& path);
FileStamp StatFile(const std::string& path);
// Reads the whole file; nullopt when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Asks the system to back a large block not yet touched with large pages where it can (each
// first touch of a small page costs microseconds, and a data file of a million users fills
// tens of thousands of them). Harmless for small blocks; does nothing where not supported.
void PreferLargePages(void* data, std::size_t size);
// Replaces the file's contents atomically: the bytes go to a temporary file beside it, which is
// then renamed over the target, so readers see either the old or the new file, never a part.
// New files are readable by the owner only on POSIX. The data reaches the disk before the
// rename, so after a power loss the file is the old one or the new one, never empty or torn.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
// Appends the bytes to the file, creating it when missing; with `sync` they are on the disk when
// this returns. False when the file could not be opened or not all bytes were written.
bool AppendToFile(const std::string& path, std::string_view bytes, bool sync);
// Makes the renames and removals done in the folder holding `path` durable (no-op on Windows,
// where renames are written through).
void SyncFolderOf(const std::string& path);
bool RemoveFile(const std::string& path);
// Renames a file, replacing the target.
bool RenameFile(const std::string& from, const std::string& to);
struct FolderEntry {
  std::string name;  // file name, no folder
  std::uint64_t size = 0;
};
// The plain files directly inside the folder (no subfolders); empty when it cannot be read.
std::vector<FolderEntry> ListFiles(const std::string& folder);
// The names of the folders directly inside the folder (not "." or "..", and on POSIX no
// symbolic links to folders); empty when it cannot be read.
std::vector<std::string> ListFolders(const std::string& folder);
// Copies a file's bytes to a new file (which must not exist yet), readable by the owner only on
// POSIX; the copy is on the disk when this returns. False (and no file left at `to`) when the
// source could not be read or the copy not written whole.
bool CopyFileBytes(const std::string& from, const std::string& to);
// Renames a folder; false when `to` already exists or the rename failed.
bool RenameFolder(const std::string& from, const std::string& to);
// Removes an empty folder.
bool RemoveEmptyFolder(const std::string& path);

// ---- Clocks --------------------------------------------------------------------------------

// High-resolution performance counter and its frequency (ticks per second).
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int weekday = 0;  // 0 = Sunday
};
LocalDateTime LocalNow();
// Blocks the calling thread for the given milliseconds (nothing for 0 or less).
void SleepMilliseconds(std::int64_t milliseconds);

// ---- Waiting ---------------------------------------------------------------------------------

// Waits the given time on the calling thread. On Windows the thread's window messages keep being
// dispatched during the wait (a waitable timer and a message wait), so windows of that thread
// stay responsive; elsewhere it is a plain sleep.
void WaitPumpingMessages(std::int64_t milliseconds);

// ---- Machine figures (run status report) ---------------------------------------------------

// Processor time of the whole machine so far, in the platform's own units: idle and total (busy
// plus idle) summed over every processor. Two readings give the load between them.
struct ProcessorTimes {
  std::uint64_t idle = 0;
  std::uint64_t total = 0;
};
std::optional<ProcessorTimes> ReadProcessorTimes();

struct PhysicalMemory {
  std::uint64_t total_mb = 0;
  std::uint64_t available_mb = 0;
};
std::optional<PhysicalMemory> ReadPhysicalMemory();

// Free space of the system drive (C: on Windows, the root file system elsewhere) in kilobytes,
// as far as the calling user may use it.
std::optional<std::uint64_t> FreeSystemDiskKilobytes();

// ---- Text ------------------------------------------------------------------------------------

// Code page 936 <-> UTF-8. Bytes that cannot be converted are replaced by "?".
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
// Converts bytes between two named character sets ("UTF-8", "GBK", "big5", "iso-8859-1",
// "shift_jis", ...; names compare without regard to case). Unconvertible characters become "?".
// nullopt when either character set is unknown here.
std::optional<std::string> RecodeText(std::string_view bytes, std::string_view from_charset,
                                      std::string_view to_charset);

// ---- Processes -----------------------------------------------------------------------------

std::uint32_t CurrentProcessId();
// File name (no folder) of the host executable.
std::string HostExecutableName();
// Starts a command line in a hidden window without waiting; false when it could not be started.
bool StartHiddenCommand(const std::string& command_line);

}  // namespace razi::platform
