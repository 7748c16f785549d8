#include "store/data_backup.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "store/extra_settings.h"
#include "store/ini_store.h"

namespace razi {
namespace {

std::string Join(const std::string& folder, std::string_view name) {
  return folder + platform::kPathSeparator + std::string(name);
}

// Removes a folder with everything in it; false when something stayed.
bool RemoveTree(const std::string& folder) {
  for (const platform::FolderEntry& file : platform::ListFiles(folder))
    platform::RemoveFile(Join(folder, file.name));
  for (const std::string& sub : platform::ListFolders(folder)) RemoveTree(Join(folder, sub));
  return platform::RemoveEmptyFolder(folder);
}

struct CopyState {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  std::string failure;
};

// Copies the files and folders of `from` into the existing folder `to`. `skip` names a folder
// of `from` that is left out. A file that is gone by the time it is copied (a temporary file
// renamed meanwhile) is no failure.
bool CopyTree(const std::string& from, const std::string& to, std::string_view skip,
              const std::string& shown, CopyState& state) {
  for (const platform::FolderEntry& file : platform::ListFiles(from)) {
    const std::string source = Join(from, file.name);
    const std::string target = Join(to, file.name);
    if (!platform::CopyFileBytes(source, target)) {
      if (!platform::StatFile(source).exists) continue;
      state.failure = "无法复制文件" + shown + file.name;
      return false;
    }
    state.bytes += platform::StatFile(target).size;
    ++state.files;
  }
  for (const std::string& sub : platform::ListFolders(from)) {
    if (!skip.empty() && sub == skip) continue;
    const std::string target = Join(to, sub);
    if (!platform::MakeDirectory(target)) {
      state.failure = "无法创建文件夹" + shown + sub;
      return false;
    }
    if (!CopyTree(Join(from, sub), target, {}, shown + sub + platform::kPathSeparator, state))
      return false;
  }
  return true;
}

std::string StampName(const DateTime& m) {
  char text[40];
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
  if (rest.size() > 6 || rest[0] != '_' || !AllDigits(rest.substr(1))) return std::nullopt;
  key.number = std::stoi(std::string(rest.substr(1)));
  return key;
}

}  // namespace

BackupResult BackupDataFolder(const DateTime& moment) {
  BackupResult result;
  std::string root = IniStore::DataFolder();
  while (root.size() > 1 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  if (root.empty() || !platform::DirectoryExists(root)) {
    result.failure = "找不到数据文件夹";
    return result;
  }
  // Every change made so far is in its file before the files are copied.
  IniStore::Commit();
  IniStore::FlushPendingWrites();

  const std::string backups = Join(root, kBackupFolder);
  if (!platform::DirectoryExists(backups) && !platform::MakeDirectory(backups)) {
    result.failure = "无法创建文件夹" + std::string(kBackupFolder);
    return result;
  }
  // What an interrupted backup left is no backup.
  for (const std::string& folder : platform::ListFolders(backups)) {
    if (folder.ends_with(kUnfinishedBackupSuffix)) RemoveTree(Join(backups, folder));
  }

  const std::string stamp = StampName(moment);
  std::string name = stamp;
  for (int n = 2; platform::DirectoryExists(Join(backups, name)) ||
                  platform::DirectoryExists(Join(backups, name + std::string(kUnfinishedBackupSuffix)));
       ++n) {
    name = stamp + "_" + std::to_string(n);
  }
  const std::string unfinished = Join(backups, name + std::string(kUnfinishedBackupSuffix));
  const std::string finished = Join(backups, name);
  if (!platform::MakeDirectory(unfinished)) {
    result.failure = "无法创建备份文件夹";
    return result;
  }
  CopyState state;
  if (!CopyTree(root, unfinished, kBackupFolder, "", state)) {
    RemoveTree(unfinished);
    result.failure = state.failure;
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
  const std::int64_t keep = ExtraSettingNumber(kBackupKeepKey, kDefaultBackupKeep, 1, 10000);
  std::vector<std::pair<BackupKey, std::string>> older;
  for (const std::string& folder : platform::ListFolders(backups)) {
    if (folder == name) continue;
    if (std::optional<BackupKey> key = KeyOf(folder)) older.emplace_back(*key, folder);
  }
  std::sort(older.begin(), older.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  result.kept = 1;
  for (std::size_t i = 0; i < older.size(); ++i) {
    if (static_cast<std::int64_t>(i) + 1 < keep) {
      ++result.kept;
    } else if (RemoveTree(Join(backups, older[i].second))) {
      ++result.removed;
    } else {
      ++result.kept;
    }
  }
  return result;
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
  if (bytes < 1024) return std::to_string(bytes) + "B";
  const char* units[] = {"KB", "MB", "GB", "TB"};
  std::uint64_t unit = 1024;
  int index = 0;
  while (index < 3 && bytes >= unit * 1024) {
    unit *= 1024;
    ++index;
  }
  std::uint64_t tenths = (bytes * 10 + unit / 2) / unit;
  if (tenths >= 10240 && index < 3) {  // 1023.96KB shows as 1.0MB, not 1024.0KB
    unit *= 1024;
    ++index;
    tenths = (bytes * 10 + unit / 2) / unit;
  }
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + units[index];
}

}  // namespace razi
