// Win32 implementation of the platform layer.
#include "platform/append_file.h"
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace razi::platform {

// Backslash is the native separator, but the path parsing in this file also accepts '/' wherever
// it searches for a separator.
const char kPathSeparator = '\\';

namespace {

// Uses two passes: a first call with a null buffer returns the number of UTF-16 units needed, and
// a second fills a string of exactly that size. The explicit length means no terminating null is
// counted or stored. Empty input returns early so the calls never get a zero length.
std::wstring ToWide(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// Mirrors ToWide in the other direction, with the same two-pass sizing and the same early return
// on empty input.
std::string FromWide(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

// Paths cross this layer as GBK (code page 936) bytes and are widened here, so the W-suffixed
// calls see the whole name whatever the process's ANSI code page is.
std::wstring Native(const std::string& gbk_path) { return ToWide(gbk_path, 936); }

// The buffer of 32768 wide characters matches the longest extended path. GetModuleFileNameW
// returns the count copied without the null, so the string is built from that count, and a failed
// call (0) gives an empty string.
std::wstring ExecutablePath() {
  std::vector<wchar_t> buf(32768);
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  return std::wstring(buf.data(), n);
}

}  // namespace

// A non-empty RAZI_RUN_DIR wins over the executable's folder. Trailing separators are stripped
// only while more than three characters remain, so "D:\runs\\" becomes "D:\runs" but "C:\" stays a
// root. Without the variable, an executable path with no separator gives ".".
std::string HostRunDirectory() {
  if (const wchar_t* env = _wgetenv(L"RAZI_RUN_DIR"); env != nullptr && *env != L'\0') {
    std::wstring dir = env;
    while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
    return FromWide(dir, 936);
  }
  std::wstring exe = ExecutablePath();
  auto slash = exe.find_last_of(L"\\/");
  return FromWide(slash == std::wstring::npos ? L"." : exe.substr(0, slash), 936);
}

// Takes the part after the last separator: "C:\app\host.exe" gives "host.exe". A path with no
// separator is returned whole.
std::string HostExecutableName() {
  std::wstring exe = ExecutablePath();
  auto slash = exe.find_last_of(L"\\/");
  return FromWide(slash == std::wstring::npos ? exe : exe.substr(slash + 1), 936);
}

// INVALID_FILE_ATTRIBUTES covers a missing path, and an existing plain file also gives false.
bool DirectoryExists(const std::string& path) {
  DWORD attr = GetFileAttributesW(Native(path).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates only the last level. It fails when the folder already exists or its parent is missing.
bool MakeDirectory(const std::string& path) {
  return CreateDirectoryW(Native(path).c_str(), nullptr) != 0;
}

// A missing path or a folder leaves the stamp at its defaults with exists false. Size and time are
// each joined from 32-bit high and low halves.
FileStamp StatFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  FileStamp stamp;
  if (!GetFileAttributesExW(Native(path).c_str(), GetFileExInfoStandard, &data)) return stamp;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return stamp;
  stamp.exists = true;
  stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  std::uint64_t ticks = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
  // The write time counts 100-nanosecond ticks from the FILETIME epoch, so multiplying by 100
  // gives nanoseconds on that same epoch.
  stamp.modified_ns = static_cast<std::int64_t>(ticks) * 100;
  return stamp;
}

void PreferLargePages(void*, std::size_t) {
  // Large pages need a privilege an ordinary host does not have.
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // The share flags let other processes keep writing, renaming or deleting the file while it is
  // read.
  HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  // Read into a buffer of the file's size (and more while the file grows meanwhile): one
  // allocation and few calls, which matters for files of tens of megabytes.
  LARGE_INTEGER size{};
  std::size_t expected = GetFileSizeEx(h, &size) && size.QuadPart > 0
                             ? static_cast<std::size_t>(size.QuadPart) : 0;
  // The buffer is one byte larger than the expected size because the loop ends only on a zero-byte
  // read. For a 10-byte file the buffer holds 11: the first read returns 10, the second offers 1
  // byte and gets 0, and the result is cut back to 10.
  std::string data(expected + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    // Reached only if the file grew past its reported size. The buffer then doubles plus 64 KiB
    // before the next read.
    if (got == data.size()) data.resize(data.size() * 2 + 65536);
    // Each read is capped at 1 GiB because ReadFile takes a 32-bit count.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(h, data.data() + got, chunk, &read, nullptr)) {
      CloseHandle(h);
      return std::nullopt;
    }
    if (read == 0) break;
    got += read;
  }
  CloseHandle(h);
  data.resize(got);
  return data;
}

// Writes every byte to the open file, at most 1 MiB per call.
static bool WriteAll(HANDLE h, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    // A zero-byte write is treated as failure; without that check the loop could spin forever.
    if (!WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

// The bytes go to a sibling temporary file, which is flushed, closed and then moved over the
// target. The target is touched only by the final move, and any failure deletes the temporary
// file.
bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  std::wstring target = Native(path);
  wchar_t suffix[40];
  // The suffix is two 8-digit hex fields. Thread 0x1a4 at tick 0xff00ff gives
  // ".000001a400ff00ff.tmp", which is 21 characters plus the null, within the 40 allowed.
  std::swprintf(suffix, 40, L".%08lx%08lx.tmp", GetCurrentThreadId(), GetTickCount());
  std::wstring temp = target + suffix;
  // CREATE_NEW makes a leftover file with the same name a failure instead of being overwritten.
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(h, bytes);
  if (ok && !FlushFileBuffers(h)) ok = false;
  if (!CloseHandle(h)) ok = false;
  // REPLACE_EXISTING lets the move swap out an existing target. WRITE_THROUGH returns only after
  // the move has been flushed.
  if (ok && !MoveFileExW(temp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
  }
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

bool AppendToFile(const std::string& path, std::string_view bytes, bool sync) {
  // FILE_APPEND_DATA without GENERIC_WRITE sends every write to the end of the file. OPEN_ALWAYS
  // creates a missing file, and sharing read-only keeps other writers out while it is open.
  HANDLE h = CreateFileW(Native(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(h, bytes);
  if (ok && sync && !FlushFileBuffers(h)) ok = false;
  if (!CloseHandle(h)) ok = false;
  return ok;
}

// An already open object returns true without reopening, even when a different path is given.
bool AppendFile::Open(const std::string& path) {
  if (IsOpen()) return true;
  HANDLE h = CreateFileW(Native(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return true;
}

// Fails on a closed object. With sync, success also requires the flush to disk.
bool AppendFile::Append(std::string_view bytes, bool sync) {
  if (!IsOpen()) return false;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  return WriteAll(h, bytes) && (!sync || FlushFileBuffers(h));
}

void AppendFile::Close() {
  if (!IsOpen()) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  // Resetting to kClosed makes IsOpen false, so a second Close does nothing.
  handle_ = kClosed;
}

// Empty on this platform; the moves in this file pass MOVEFILE_WRITE_THROUGH instead.
void SyncFolderOf(const std::string&) {}

bool RenameFile(const std::string& from, const std::string& to) {
  // An existing target is replaced.
  return MoveFileExW(Native(from).c_str(), Native(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::vector<FolderEntry> ListFiles(const std::string& folder) {
  std::vector<FolderEntry> files;
  std::wstring pattern = Native(folder);
  // The "\*" pattern needs exactly one separator, so one is added only when the folder does not
  // already end in a backslash.
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return files;
  do {
    // Every folder entry is skipped, "." and ".." included, so only files are listed. A missing
    // folder gives an empty list.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    files.push_back({FromWide(found.cFileName, 936),
                     (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return files;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Native(path).c_str()) != 0; }

std::vector<std::string> ListFolders(const std::string& folder) {
  std::vector<std::string> folders;
  std::wstring pattern = Native(folder);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return folders;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // Junctions and folder links are not followed.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    const std::wstring_view name = found.cFileName;
    // FindFirstFileW also reports the folder itself and its parent, which must not be listed.
    if (name == L"." || name == L"..") continue;
    folders.push_back(FromWide(name, 936));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return folders;
}

bool CopyFileBytes(const std::string& from, const std::string& to) {
  const std::wstring target = Native(to);
  // TRUE makes the copy fail when the target exists, leaving that file as it is.
  if (!CopyFileW(Native(from).c_str(), target.c_str(), TRUE)) {
    // A copy cut short may leave a partial file behind; an existing target is never touched.
    if (GetLastError() != ERROR_FILE_EXISTS) DeleteFileW(target.c_str());
    return false;
  }
  // The finished copy is reopened only so FlushFileBuffers can force it to disk. If opening,
  // flushing or closing fails, the copy is deleted instead of being reported as done.
  HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = h != INVALID_HANDLE_VALUE;
  if (ok && !FlushFileBuffers(h)) ok = false;
  if (h != INVALID_HANDLE_VALUE && !CloseHandle(h)) ok = false;
  if (!ok) DeleteFileW(target.c_str());
  return ok;
}

bool RenameFolder(const std::string& from, const std::string& to) {
  // Without REPLACE_EXISTING, an existing target makes the rename fail.
  return MoveFileExW(Native(from).c_str(), Native(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveEmptyFolder(const std::string& path) {
  // Fails on a folder that still holds anything.
  return RemoveDirectoryW(Native(path).c_str()) != 0;
}

// Raw ticks. Elapsed seconds are a tick difference divided by PerformanceFrequency: 30,000,000
// ticks at 10,000,000 per second is 3 s.
std::int64_t PerformanceCounter() {
  LARGE_INTEGER v{};
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

std::int64_t PerformanceFrequency() {
  LARGE_INTEGER v{};
  QueryPerformanceFrequency(&v);
  return v.QuadPart;
}

void SleepMilliseconds(std::int64_t milliseconds) {
  // Sleep takes a DWORD, and 0xFFFFFFFF would mean an infinite wait. Long waits therefore go in
  // pieces of at most 0x7FFFFFFF: 3,000,000,000 ms becomes 2,147,483,647 then 852,516,353. Zero or
  // negative returns at once.
  while (milliseconds > 0) {
    const DWORD part = milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(milliseconds);
    Sleep(part);
    milliseconds -= part;
  }
}

LocalDateTime LocalNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // wDayOfWeek counts from 0 for Sunday.
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wDayOfWeek};
}

std::string GbkToUtf8(std::string_view gbk) { return FromWide(ToWide(gbk, 936), CP_UTF8); }
std::string Utf8ToGbk(std::string_view utf8) {
  // Code page 936 holds no character beyond the Basic Multilingual Plane. Each such character (a
  // surrogate pair in UTF-16) becomes one "?", as on POSIX, not one for each half.
  const std::wstring wide = ToWide(utf8, CP_UTF8);
  std::wstring plane;
  plane.reserve(wide.size());
  // U+1F600, held as D83D DE00, yields one "?" and skips its low half. A lone surrogate is not a
  // pair, so it is passed through to FromWide as it is.
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                      wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    plane += pair ? L'?' : wide[i];
    if (pair) ++i;
  }
  return FromWide(plane, 936);
}

namespace {
// Windows code page of a character set as web pages and callers spell it; 0 when unknown.
UINT CodePageOf(std::string_view name) {
  std::string lower;
  // Only ASCII letters are lowered, so "UTF-8" and "Utf-8" both match. Surrounding spaces are
  // kept, so " utf-8" gives 0.
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  static const struct {
    const char* name;
    UINT code_page;
  } kTable[] = {{"utf-8", CP_UTF8},    {"utf8", CP_UTF8},      {"gbk", 936},
                {"gb2312", 936},       {"x-gbk", 936},         {"cp936", 936},
                {"gb18030", 54936},    {"big5", 950},          {"shift_jis", 932},
                {"shift-jis", 932},    {"euc-jp", 20932},      {"euc-kr", 949},
                {"iso-8859-1", 28591}, {"latin1", 28591},      {"windows-1252", 1252},
                {"us-ascii", 20127},   {"windows-1250", 1250}, {"windows-1251", 1251},
                {"koi8-r", 20866},     {"iso-8859-2", 28592}};
  for (const auto& entry : kTable)
    if (lower == entry.name) return entry.code_page;
  return 0;
}
}  // namespace

// Converts through UTF-16. Only an unknown charset name gives nullopt; "GB2312" to "utf-8" goes
// from 936 to CP_UTF8.
std::optional<std::string> RecodeText(std::string_view bytes, std::string_view from_charset,
                                      std::string_view to_charset) {
  UINT from = CodePageOf(from_charset);
  UINT to = CodePageOf(to_charset);
  if (from == 0 || to == 0) return std::nullopt;
  return FromWide(ToWide(bytes, from), to);
}

// Waits without freezing a window-owning thread by dispatching its messages until the timer fires.
// If the timer cannot be created or set, it falls back to a plain Sleep that dispatches nothing.
void WaitPumpingMessages(std::int64_t milliseconds) {
  if (milliseconds <= 0) return;
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  if (timer == nullptr) {
    Sleep(static_cast<DWORD>(milliseconds));
    return;
  }
  LARGE_INTEGER due{};
  // A negative due time is relative: 250 ms becomes -2,500,000 steps.
  due.QuadPart = -milliseconds * 10000;  // relative, in 100-nanosecond steps
  if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    CloseHandle(timer);
    Sleep(static_cast<DWORD>(milliseconds));
    return;
  }
  for (;;) {
    DWORD woke = MsgWaitForMultipleObjects(1, &timer, FALSE, INFINITE, QS_ALLINPUT);
    // WAIT_OBJECT_0 + 1 means input arrived. The queue is drained completely, because QS_ALLINPUT
    // reports only messages that are new since the last check.
    if (woke != WAIT_OBJECT_0 + 1) break;  // the timer, or a failed wait
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  CloseHandle(timer);
}

namespace {
std::uint64_t FileTimeValue(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}
}  // namespace

// Both values are totals over all processors in 100-nanosecond units. Between two readings, an
// idle rise of 600 against a total rise of 1000 means 40% busy.
std::optional<ProcessorTimes> ReadProcessorTimes() {
  FILETIME idle{}, kernel{}, user{};
  if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
  // Kernel time includes the idle time.
  return ProcessorTimes{FileTimeValue(idle), FileTimeValue(kernel) + FileTimeValue(user)};
}

std::optional<PhysicalMemory> ReadPhysicalMemory() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx requires dwLength to be set first.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
  std::uint64_t available = status.ullAvailPhys;
  if (available > status.ullTotalPhys) {
    // An available figure above the total cannot be used (seen under emulation, where the
    // total wrapped at 4 GB); the system's own load figure is taken instead.
    const std::uint64_t load = status.dwMemoryLoad > 100 ? 100 : status.dwMemoryLoad;
    // The total is divided before multiplying so the product cannot overflow. With 8 GiB and load
    // 25: 8589934592 / 100 = 85899345, times 75 = 6442450875 bytes, which reports 6143 MiB.
    available = status.ullTotalPhys / 100 * (100 - load);
  }
  return PhysicalMemory{status.ullTotalPhys / (1024 * 1024), available / (1024 * 1024)};
}

std::optional<std::uint64_t> FreeSystemDiskKilobytes() {
  ULARGE_INTEGER available{};
  // The first output is the space on C: available to the calling user, which quotas may make less
  // than the total free space. It is reported in whole KiB.
  if (!GetDiskFreeSpaceExW(L"C:\\", &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart / 1024;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool StartHiddenCommand(const std::string& command_line) {
  // CreateProcessW may write into its command-line buffer, so a modifiable wide copy is passed.
  // With no application name, the first token is found by the system's search rules.
  std::wstring cmd = ToWide(command_line, 936);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  // STARTF_USESHOWWINDOW with SW_HIDE hides a windowed program, and CREATE_NO_WINDOW keeps a
  // console program from opening a console. No handles are inherited.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    return false;
  }
  // Both handles are closed at once. The call neither waits for the process nor learns its exit
  // code.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

}  // namespace razi::platform
