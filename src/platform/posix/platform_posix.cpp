// POSIX implementation of the platform layer.
#include "platform/append_file.h"
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace razi::platform {

const char kPathSeparator = '/';

namespace {

// The interface takes GBK paths. System calls get them as UTF-8, and names read back are converted
// the other way.
std::string Native(const std::string& gbk_path) { return GbkToUtf8(gbk_path); }

std::string ExecutablePath() {
  std::vector<char> buf(PATH_MAX + 1);
  // readlink adds no terminating zero and returns the byte count, so the string is built from that
  // count. An unreadable link gives an empty path.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

// One converter per thread and direction; iconv descriptors are not thread-safe.
class Converter {
 public:
  Converter(const char* to, const char* from)
      : cd_(iconv_open(to, from)), utf8_source_(std::string_view(from) == "UTF-8") {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string Convert(std::string_view in) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    // Resets the shift state so nothing left from an earlier call on this descriptor carries over.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Starting room is twice the input plus 8 bytes: a 10-byte input gets 28 bytes, and each E2BIG
    // doubles it.
    out.resize(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    while (src_left > 0) {
      std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      if (r != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        // The written length is taken before resize, which may move the buffer, and dst is rebuilt
        // from it.
        std::size_t used = out.size() - dst_left;
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dst_left = out.size() - used;
        continue;
      }
      // Invalid or unconvertible sequence: replace it by one "?" and go on. A well-formed UTF-8
      // character that the target cannot hold is skipped whole; anything else one byte at a time.
      std::size_t skip = utf8_source_ ? Utf8SequenceLength(src, src_left) : 1;
      // The '?' needs one free byte. With none left, the buffer doubles, as for E2BIG.
      if (dst_left == 0) {
        std::size_t used = out.size();
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dst_left = out.size() - used;
      }
      *dst++ = '?';
      --dst_left;
      // A three-byte UTF-8 character that CP936 lacks has skip 3 and becomes a single '?'. From
      // CP936, each bad byte becomes its own '?'.
      src += skip;
      src_left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  // Length of the well-formed UTF-8 sequence at `p`, or 1 when it is not one.
  static std::size_t Utf8SequenceLength(const char* p, std::size_t left) {
    auto lead = static_cast<unsigned char>(p[0]);
    // Lead bytes F0–F4 give four, E0–EF three and C2–DF two. Anything else counts as one. For E4
    // B8 AD, n is 3 and both followers match 10xxxxxx, so the result is 3.
    std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    // Leads F5–FF get n of 3 above but fall back to one byte here, as do sequences cut off by the
    // end of the input.
    if (lead >= 0xF5 || n > left) return 1;
    for (std::size_t i = 1; i < n; ++i)
      if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
  }

  iconv_t cd_;
  bool utf8_source_;
};

// iconv name of a character set as web pages and callers spell it.
std::string IconvCharsetName(std::string_view name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "gbk" || lower == "gb2312" || lower == "x-gbk" || lower == "cp936" ||
      lower == "windows-936")
    return "CP936";
  if (lower == "utf8" || lower == "utf-8") return "UTF-8";
  // Other names go to iconv lowercased. An empty name stays empty, and RecodeText refuses it.
  return lower;
}

}  // namespace

std::string HostRunDirectory() {
  if (const char* env = std::getenv("RAZI_RUN_DIR"); env != nullptr && *env != '\0') {
    // Trailing slashes are trimmed but a lone "/" is kept: "/srv/run//" becomes "/srv/run".
    std::string dir = env;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return Utf8ToGbk(dir);
  }
  std::string exe = ExecutablePath();
  auto slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  // An executable at "/app" gives "/". An unreadable or slashless path gives ".".
  return Utf8ToGbk(exe.substr(0, slash == 0 ? 1 : slash));
}

std::string HostExecutableName() {
  std::string exe = ExecutablePath();
  auto slash = exe.rfind('/');
  return Utf8ToGbk(slash == std::string::npos ? exe : exe.substr(slash + 1));
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path) { return ::mkdir(Native(path).c_str(), 0700) == 0; }

FileStamp StatFile(const std::string& path) {
  struct stat st {};
  FileStamp stamp;
  // Missing paths, stat errors and non-regular entries such as folders all return the stamp
  // untouched.
  if (::stat(Native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  // Modification time in nanoseconds since the epoch: 1 s and 5 ns give 1000000005.
  stamp.modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return stamp;
}

void PreferLargePages(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = 2u << 20;
  // Blocks smaller than two large pages are left alone.
  if (size < 2 * kLarge) return;
  // The whole large pages inside the block.
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  // Example: a 5 MiB block at 0x1FF000 gets begin 0x200000 and end 0x600000. So 4 MiB are advised,
  // and the partial pages at both ends are left out.
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Read into a buffer of the file's size (and more while the file grows meanwhile): one
  // allocation and few calls, which matters for files of tens of megabytes.
  struct stat st{};
  // A failed fstat or a reported size of zero starts from a one-byte buffer that the loop grows.
  std::size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0
                             ? static_cast<std::size_t>(st.st_size) : 0;
  std::string data;
  // The spare byte lets the end-of-file read land without a resize. A 100-byte file fills 100 of
  // 101 bytes, then read returns 0.
  data.reserve(expected + 1);
  // The advice covers the whole reserved capacity before any bytes are used.
  PreferLargePages(data.data(), data.capacity());
  data.resize(expected + 1);
  std::size_t got = 0;
  for (;;) {
    // A full buffer grows to twice its size plus 64 KiB, covering files that grew after fstat.
    if (got == data.size()) data.resize(data.size() * 2 + 65536);
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  data.resize(got);
  return data;
}

// Writes every byte to the open file, retrying interrupted writes.
static bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string target = Native(path);
  char suffix[32];
  // The temporary name is the target plus "." plus 16 hex digits plus ".tmp", in the target's
  // folder, so the rename stays in one file system. O_EXCL makes a name clash fail.
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  std::string temp = target + suffix;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  // The data reaches the disk before the rename, so the target holds either its old or its
  // complete new contents.
  if (ok && ::fdatasync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  // On any failure the temporary file is removed and the target is left as it was.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool AppendToFile(const std::string& path, std::string_view bytes, bool sync) {
  // The file is opened and closed on every call. O_APPEND puts each write at the current end of
  // the file.
  int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (ok && sync && ::fdatasync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool AppendFile::Open(const std::string& path) {
  if (IsOpen()) return true;
  int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool AppendFile::Append(std::string_view bytes, bool sync) {
  if (!IsOpen()) return false;
  const int fd = static_cast<int>(handle_);
  return WriteAll(fd, bytes) && (!sync || ::fdatasync(fd) == 0);
}

void AppendFile::Close() {
  if (!IsOpen()) return;
  ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

void SyncFolderOf(const std::string& path) {
  std::string native = Native(path);
  std::size_t sep = native.rfind('/');
  // "/x" gives the folder "/", and a name without a slash gives ".". Open or fsync failures are
  // ignored.
  std::string folder = sep == std::string::npos ? "." : native.substr(0, sep == 0 ? 1 : sep);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool RenameFile(const std::string& from, const std::string& to) {
  return ::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

std::vector<FolderEntry> ListFiles(const std::string& folder) {
  std::vector<FolderEntry> files;
  std::string native = Native(folder);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return files;
  if (!native.empty() && native.back() != '/') native += '/';
  while (dirent* entry = ::readdir(dir)) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is listed with its target's size.
    // "." and ".." are folders and drop out here.
    if (::stat((native + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back({Utf8ToGbk(entry->d_name), static_cast<std::uint64_t>(st.st_size)});
  }
  ::closedir(dir);
  return files;
}

bool RemoveFile(const std::string& path) { return ::unlink(Native(path).c_str()) == 0; }

std::vector<std::string> ListFolders(const std::string& folder) {
  std::vector<std::string> folders;
  std::string native = Native(folder);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return folders;
  if (!native.empty() && native.back() != '/') native += '/';
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // lstat does not follow links, so a link to a folder is not listed.
    if (::lstat((native + entry->d_name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    folders.push_back(Utf8ToGbk(name));
  }
  ::closedir(dir);
  return folders;
}

bool CopyFileBytes(const std::string& from, const std::string& to) {
  int in = ::open(Native(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const std::string target = Native(to);
  // O_EXCL fails on an existing target and leaves it untouched. The target is removed only when
  // this call created it and the copy failed.
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(out, std::string_view(buf, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  if (ok && ::fdatasync(out) != 0) ok = false;
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(target.c_str());
  return ok;
}

bool RenameFolder(const std::string& from, const std::string& to) {
  const std::string target = Native(to);
  struct stat st {};
  // Any existing entry at the target, even a dangling link, refuses the move, since rename would
  // otherwise replace an empty target folder.
  if (::lstat(target.c_str(), &st) == 0) return false;
  return ::rename(Native(from).c_str(), target.c_str()) == 0;
}

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(Native(path).c_str()) == 0; }

std::int64_t PerformanceCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::int64_t PerformanceFrequency() { return 1000000000LL; }

void SleepMilliseconds(std::int64_t milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the remaining time into left, so a sleep interrupted by a signal resumes for
  // only what remains.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

LocalDateTime LocalNow() {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday};
}

namespace {
bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}
}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  // ASCII bytes are the same in GBK and UTF-8, so pure ASCII skips iconv.
  if (IsAscii(gbk)) return std::string(gbk);
  static thread_local Converter conv("UTF-8", "CP936");
  return conv.Convert(gbk);
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  static thread_local Converter conv("CP936", "UTF-8");
  return conv.Convert(utf8);
}

std::optional<std::string> RecodeText(std::string_view bytes, std::string_view from_charset,
                                      std::string_view to_charset) {
  std::string from = IconvCharsetName(from_charset);
  std::string to = IconvCharsetName(to_charset);
  if (from.empty() || to.empty()) return std::nullopt;
  // The converter is made for this call only and closed on return. Valid is false when iconv does
  // not know either name.
  Converter conv(to.c_str(), from.c_str());
  if (!conv.Valid()) return std::nullopt;
  return conv.Convert(bytes);
}

void WaitPumpingMessages(std::int64_t milliseconds) {
  // This only sleeps, exactly as SleepMilliseconds does.
  if (milliseconds <= 0) return;
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>((milliseconds % 1000) * 1000000)};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::optional<ProcessorTimes> ReadProcessorTimes() {
  // First line of /proc/stat: "cpu  user nice system idle iowait irq softirq steal ...".
  std::ifstream in("/proc/stat");
  std::string label;
  if (!(in >> label) || label != "cpu") return std::nullopt;
  std::uint64_t fields[8] = {};
  for (auto& field : fields)
    if (!(in >> field)) return std::nullopt;
  ProcessorTimes times;
  // Idle counts idle plus iowait, and total sums the eight fields. For "cpu 10 0 5 80 5 0 0 0",
  // idle is 85 and total is 100.
  times.idle = fields[3] + fields[4];
  for (std::uint64_t field : fields) times.total += field;
  return times;
}

std::optional<PhysicalMemory> ReadPhysicalMemory() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  std::uint64_t total_kb = 0, available_kb = 0;
  bool have_total = false, have_available = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t value = 0;
    if (!(fields >> name >> value)) continue;
    if (name == "MemTotal:") {
      total_kb = value;
      have_total = true;
    } else if (name == "MemAvailable:") {
      available_kb = value;
      have_available = true;
    }
  }
  if (!have_total || !have_available || total_kb == 0) return std::nullopt;
  // Kilobytes become mebibytes, rounded down: 16384000 kB gives 16000.
  return PhysicalMemory{total_kb / 1024, available_kb / 1024};
}

std::optional<std::uint64_t> FreeSystemDiskKilobytes() {
  struct statvfs fs {};
  if (statvfs("/", &fs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize / 1024;
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

bool StartHiddenCommand(const std::string& /*command_line*/) {
  // Restarting the host is a Windows-host matter; a Linux host restarts its own way.
  return false;
}

}  // namespace razi::platform
