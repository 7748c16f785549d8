/*
 * Backs up the data folder and manages those backups. The store is flushed, and the tree is copied
 * into a folder whose name ends in the unfinished suffix. The manifest of sizes and hashes is
 * written, and only then is the folder renamed to its stamp name, so a name that parses as a
 * backup key marks a finished copy. Older backups are pruned by that key, newest first. The same
 * key decides listing and deletion, and ReadManifest, DescribeFile and CopyTree are shared with
 * the restore.
 */
#include "store/data_backup.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "store/extra_settings.h"
#include "store/ini_store.h"
#include "store/store_journal.h"

namespace razi {
namespace {

void CopyTreeIn(const std::string& from, const std::string& to,
                const std::function<bool(std::string_view)>& leave_out, const std::string& shown,
                const std::string& relative, CopyState& state, const CopyFunction& copy,
                bool& ok) {
  for (const platform::FolderEntry& file : platform::ListFiles(from)) {
    // leave_out is applied only at this level, because each recursive call passes an empty filter.
    if (leave_out && leave_out(file.name)) continue;
    const std::string source = JoinPath(from, file.name);
    const std::string target = JoinPath(to, file.name);
    if (!copy(source, target)) {
      // A copy that failed because the source has vanished is skipped, not counted and not a
      // failure.
      if (!platform::StatFile(source).exists) continue;
      state.failure = "无法复制文件" + shown + file.name;
      ok = false;
      return;
    }
    if (state.describe) {
      // The copy is read back, so the hash recorded is that of the bytes actually in the backup.
      std::optional<ManifestFile> described = DescribeFile(target);
      if (!described) {
        state.failure = "无法读取复制的文件" + shown + file.name;
        ok = false;
        return;
      }
      described->path = relative + file.name;
      state.bytes += described->size;
      state.copied.push_back(std::move(*described));
    } else {
      state.bytes += platform::StatFile(target).size;
    }
    ++state.files;
  }
  for (const std::string& sub : platform::ListFolders(from)) {
    if (leave_out && leave_out(sub)) continue;
    const std::string target = JoinPath(to, sub);
    if (!platform::MakeDirectory(target)) {
      state.failure = "无法创建文件夹" + shown + sub;
      ok = false;
      return;
    }
    CopyTreeIn(JoinPath(from, sub), target, {}, shown + sub + platform::kPathSeparator,
               relative + sub + "/", state, copy, ok);
    if (!ok) return;
  }
}

char HexDigit(unsigned value) { return "0123456789abcdef"[value & 15]; }

std::string ManifestText(const std::vector<ManifestFile>& files) {
  std::string text;
  for (const ManifestFile& file : files) {
    text += std::to_string(file.size);
    text += ' ';
    // Sixteen digits, highest nibble first: a hash of 0x1f gives "000000000000001f", and a line
    // reads "12 000000000000001f sub/a.ini".
    for (int shift = 60; shift >= 0; shift -= 4) text += HexDigit(unsigned(file.hash >> shift));
    text += ' ';
    text += file.path;
    text += "\r\n";
  }
  return text;
}

std::string StampName(const DateTime& m) {
  char text[40];
  // Each field is cut to its width (year modulo 10000), so the text always fits the buffer and
  // keeps the fixed shape KeyOf expects.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", m.year % 10000, m.month % 100,
                m.day % 100, m.hour % 100, m.minute % 100, m.second % 100);
  return text;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

// The order of a backup's name (its moment, then its "_n"); nullopt for another folder.
struct BackupKey {
  std::string moment;
  int number = 1;
  // Comparing moment strings compares time, because every field has a fixed width of digits; a
  // plain name has number 1, so it sorts before its "_2".
  auto operator<=>(const BackupKey&) const = default;
};
std::optional<BackupKey> KeyOf(std::string_view name) {
  constexpr std::string_view kShape = "0000-00-00_00-00-00";
  if (name.size() < kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (kShape[i] == '0' ? !digit : name[i] != kShape[i]) return std::nullopt;
  }
  BackupKey key{std::string(name.substr(0, kShape.size())), 1};
  const std::string_view rest = name.substr(kShape.size());
  if (rest.empty()) return key;
  // At most five digits after "_", so stoi cannot overflow. An unfinished folder's suffix does not
  // start with "_", so it is never taken for a backup.
  if (rest.size() > 6 || rest[0] != '_' || !AllDigits(rest.substr(1))) return std::nullopt;
  key.number = std::stoi(std::string(rest.substr(1)));
  return key;
}

}  // namespace

BackupResult BackupDataFolder(const DateTime& moment, std::string_view spare) {
  BackupResult result;
  const std::string root = DataFolderRoot();
  if (root.empty()) {
    result.failure = "找不到数据文件夹";
    return result;
  }
  // Every change made so far is in its file before the files are copied.
  IniStore::Commit();
  IniStore::FlushPendingWrites();

  const std::string backups = JoinPath(root, kBackupFolder);
  if (!platform::DirectoryExists(backups) && !platform::MakeDirectory(backups)) {
    result.failure = "无法创建文件夹" + std::string(kBackupFolder);
    return result;
  }
  // What an interrupted backup left is no backup.
  for (const std::string& folder : platform::ListFolders(backups)) {
    if (folder.ends_with(kUnfinishedBackupSuffix)) RemoveTree(JoinPath(backups, folder));
  }

  const std::string stamp = StampName(moment);
  std::string name = stamp;
  // Both the finished and the unfinished spelling must be free, so a retry within the same second
  // gets "_2", "_3" and so on.
  for (int n = 2; platform::DirectoryExists(JoinPath(backups, name)) ||
                  platform::DirectoryExists(JoinPath(backups, name + std::string(kUnfinishedBackupSuffix)));
       ++n) {
    name = stamp + "_" + std::to_string(n);
  }
  const std::string unfinished = JoinPath(backups, name + std::string(kUnfinishedBackupSuffix));
  const std::string finished = JoinPath(backups, name);
  if (!platform::MakeDirectory(unfinished)) {
    result.failure = "无法创建备份文件夹";
    return result;
  }
  CopyState state;
  state.describe = true;
  const auto leave_out = [](std::string_view entry) {
    // Leaving out the backups folder keeps a backup from containing earlier backups.
    return entry == kBackupFolder || IsJournalFile(entry);
  };
  // The manifest is written after the copy, so it never lists itself.
  if (!CopyTree(root, unfinished, leave_out, state, &platform::CopyFileBytes) ||
      !platform::WriteFileAtomic(JoinPath(unfinished, kBackupManifest),
                                 ManifestText(state.copied))) {
    RemoveTree(unfinished);
    result.failure = state.failure.empty() ? "无法写入备份清单" : state.failure;
    return result;
  }
  if (!platform::RenameFolder(unfinished, finished)) {
    RemoveTree(unfinished);
    result.failure = "无法完成备份文件夹改名";
    return result;
  }
  platform::SyncFolderOf(finished);
  result.ok = true;
  result.name = name;
  result.path = finished;
  result.bytes = state.bytes;
  result.files = state.files;

  // Keep the newest; the one just made always stays, whatever the clock did.
  const std::int64_t keep = ExtraSettingNumber(kBackupKeepKey, kDefaultBackupKeep, 1, kMostBackupKeep);
  std::vector<std::pair<BackupKey, std::string>> older;
  int spared = 0;
  for (const std::string& folder : platform::ListFolders(backups)) {
    if (folder == name) continue;
    if (std::optional<BackupKey> key = KeyOf(folder)) {
      // The spared backup takes no slot of the keep count, so kept can exceed keep by one.
      if (folder == spare) {
        ++spared;
      } else {
        older.emplace_back(*key, folder);
      }
    }
  }
  std::sort(older.begin(), older.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  result.kept = 1 + spared;
  for (std::size_t i = 0; i < older.size(); ++i) {
    // The new backup takes one slot. For example, with keep 7 and nine older backups, the six
    // newest stay and three are removed, giving kept 7 and removed 3.
    if (static_cast<std::int64_t>(i) + 1 < keep) {
      ++result.kept;
    } else if (RemoveTree(JoinPath(backups, older[i].second))) {
      ++result.removed;
    } else {
      ++result.kept;
    }
  }
  return result;
}

bool IsBackupName(std::string_view name) { return KeyOf(name).has_value(); }

std::vector<BackupEntry> ListBackups() {
  std::vector<std::pair<BackupKey, BackupEntry>> found;
  const std::string root = DataFolderRoot();
  if (root.empty()) return {};
  const std::string backups = JoinPath(root, kBackupFolder);
  for (const std::string& folder : platform::ListFolders(backups)) {
    std::optional<BackupKey> key = KeyOf(folder);
    if (!key) continue;
    BackupEntry entry;
    entry.name = folder;
    const std::string path = JoinPath(backups, folder);
    if (std::optional<std::vector<ManifestFile>> manifest = ReadManifest(path)) {
      entry.has_manifest = true;
      // The manifest's sizes are summed, so the manifest file's own size is not included.
      for (const ManifestFile& file : *manifest) entry.bytes += file.size;
      entry.files = manifest->size();
    } else {
      // An older backup: its files as they are.
      std::vector<std::string> folders{path};
      while (!folders.empty()) {
        const std::string at = std::move(folders.back());
        folders.pop_back();
        for (const platform::FolderEntry& file : platform::ListFiles(at)) {
          entry.bytes += file.size;
          ++entry.files;
        }
        for (const std::string& sub : platform::ListFolders(at)) folders.push_back(JoinPath(at, sub));
      }
    }
    found.emplace_back(*key, std::move(entry));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<BackupEntry> entries;
  for (auto& [key, entry] : found) entries.push_back(std::move(entry));
  return entries;
}

bool DeleteBackup(std::string_view name, std::string& failure) {
  // The name is checked before it is joined, and a backup name holds only digits, "-" and "_", so
  // the path stays inside the backups folder.
  if (!IsBackupName(name)) {
    failure = "不是备份的名称";
    return false;
  }
  const std::string root = DataFolderRoot();
  const std::string folder = root.empty() ? std::string() : JoinPath(JoinPath(root, kBackupFolder), name);
  if (folder.empty() || !platform::DirectoryExists(folder)) {
    failure = "备份不存在";
    return false;
  }
  if (!RemoveTree(folder)) {
    failure = "无法删除备份的全部文件";
    return false;
  }
  return true;
}

std::optional<std::vector<ManifestFile>> ReadManifest(const std::string& backup_folder) {
  std::optional<std::string> text = platform::ReadWholeFile(JoinPath(backup_folder, kBackupManifest));
  if (!text) return std::nullopt;
  std::vector<ManifestFile> files;
  std::size_t at = 0;
  while (at < text->size()) {
    const std::size_t end = text->find("\r\n", at);
    // Every line must end in "\r\n"; an empty file gives an empty list, not nullopt.
    if (end == std::string::npos) return std::nullopt;  // cut short
    const std::string_view line(text->data() + at, end - at);
    at = end + 2;
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // A gap of 17 means exactly 16 hash characters between the spaces; an empty path is refused.
    if (second == std::string_view::npos || second - first != 17 || second + 1 >= line.size())
      return std::nullopt;
    ManifestFile file;
    const std::string_view size = line.substr(0, first);
    // Nineteen digits at most always fit in 64 bits.
    if (!AllDigits(size) || size.size() > 19) return std::nullopt;
    for (char c : size) file.size = file.size * 10 + std::uint64_t(c - '0');
    for (char c : line.substr(first + 1, 16)) {
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      file.hash = file.hash << 4 | std::uint64_t(digit);
    }
    file.path = std::string(line.substr(second + 1));
    // A manifest names files inside its backup only.
    if (file.path.front() == '/' || file.path.find('\\') != std::string::npos ||
        ("/" + file.path + "/").find("/../") != std::string::npos ||
        ("/" + file.path + "/").find("/./") != std::string::npos ||
        file.path.find("//") != std::string::npos) {
      return std::nullopt;
    }
    files.push_back(std::move(file));
  }
  return files;
}

std::optional<ManifestFile> DescribeFile(const std::string& path) {
  std::optional<std::string> bytes = platform::ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  ManifestFile file;
  file.size = bytes->size();
  file.hash = journal::Hash(*bytes);
  return file;
}

bool CopyTree(const std::string& from, const std::string& to,
              const std::function<bool(std::string_view name)>& leave_out, CopyState& state,
              const CopyFunction& copy) {
  bool ok = true;
  CopyTreeIn(from, to, leave_out, "", "", state, copy, ok);
  return ok;
}

bool RemoveTree(const std::string& folder) {
  for (const platform::FolderEntry& file : platform::ListFiles(folder))
    platform::RemoveFile(JoinPath(folder, file.name));
  for (const std::string& sub : platform::ListFolders(folder)) RemoveTree(JoinPath(folder, sub));
  // The result is that of removing the folder itself, so a file left behind shows as false.
  return platform::RemoveEmptyFolder(folder);
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  return folder + platform::kPathSeparator + std::string(name);
}

std::string DataFolderRoot() {
  std::string root = IniStore::DataFolder();
  while (root.size() > 1 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  if (root.empty() || !platform::DirectoryExists(root)) return {};
  return root;
}

bool IsJournalFile(std::string_view name) {
  // Without regard to case: on Windows any spelling names the same file.
  return gbk::EqualsIgnoringCase(name, kJournalFile) ||
         gbk::EqualsIgnoringCase(name, std::string(kJournalFile) + ".old");
}

std::string BackupReportText(const BackupResult& result, bool full_path) {
  if (!result.ok) {
    return "数据备份失败：" + result.failure + "\r\n没有留下不完整的备份，请检查磁盘后重试。";
  }
  // The chat names the folder inside the data folder; the machine's own paths stay off it.
  const std::string where =
      full_path ? result.path
                : std::string(kBackupFolder) + platform::kPathSeparator + result.name;
  std::string text = "数据备份完成！\r\n位置：" + where + "\r\n大小：" + ByteSizeText(result.bytes) +
                     "（" + std::to_string(result.files) + "个文件）";
  if (result.removed > 0) {
    text += "\r\n已删除较早的备份" + std::to_string(result.removed) + "份";
  }
  text += "\r\n现有备份" + std::to_string(result.kept) + "份";
  return text;
}

std::string ByteSizeText(std::uint64_t bytes) {
  // For example, 1536 bytes gives tenths (15360+512)/1024 = 15, so "1.5KB".
  if (bytes < 1024) return std::to_string(bytes) + "B";
  const char* units[] = {"KB", "MB", "GB", "TB"};
  std::uint64_t unit = 1024;
  int index = 0;
  // The unit grows while at least 1024 of the next unit fit, and it stops at TB.
  while (index < 3 && bytes >= unit * 1024) {
    unit *= 1024;
    ++index;
  }
  std::uint64_t tenths = (bytes * 10 + unit / 2) / unit;
  // 1048535 bytes rounds to 10240 tenths of a KB, so it is recomputed in MB as
  // (10485350+524288)/1048576 = 10, which gives "1.0MB".
  if (tenths >= 10240 && index < 3) {  // 1023.96KB shows as 1.0MB, not 1024.0KB
    unit *= 1024;
    ++index;
    tenths = (bytes * 10 + unit / 2) / unit;
  }
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + units[index];
}

}  // namespace razi
