#include "host/plugin.h"

#include "content/shipped_pictures.h"
#include "host/first_start.h"
#include "pipeline/reply.h"

#include <utility>

#include "store/ini_store.h"

namespace razi {
namespace {

std::string& PluginInfoStorage() {
  static std::string info;
  return info;
}

platform::LocalDateTime& StartTimeStorage() {
  static platform::LocalDateTime start;
  return start;
}

}  // namespace

// The store keeps the folder; the plugin gives it at initialisation.
const std::string& DataDir() { return IniStore::DataFolder(); }

void SetDataDir(std::string dir) { IniStore::SetDataFolder(std::move(dir)); }

std::string PluginInfoText() {
  return std::string(R"({"name":"razi","author":"vu","ver":")") + kPluginVersion +
         R"(","text":"这是一个漂流瓶以及综合娱乐插件！"})";
}

void CreateFolderTree(const std::string& path) {
  if (path.empty() || platform::DirectoryExists(path)) return;
  const char sep = platform::kPathSeparator;
  // Create every ancestor from the top down; the first separator is the root (or the one after
  // the drive), which always exists.
  std::size_t first = path.find(sep);
  for (std::size_t pos = path.find(sep, first == std::string::npos ? 0 : first + 1);
       pos != std::string::npos; pos = path.find(sep, pos + 1)) {
    std::string prefix = path.substr(0, pos);
    if (!prefix.empty() && !platform::DirectoryExists(prefix)) platform::MakeDirectory(prefix);
  }
  platform::MakeDirectory(path);
}

std::string DataDirOfHostRun() {
  const char sep = platform::kPathSeparator;
  std::string dir = platform::HostRunDirectory();
  if (!dir.empty() && dir.back() != sep) dir += sep;
  dir += "plugin_data";
  dir += sep;
  dir += "razi";
  dir += sep;
  return dir;
}

const char* InitializePlugin() {
  const std::string dir = DataDirOfHostRun();
  // Whether anything was ever stored here is seen before the store opens its journal.
  const bool new_install = IsNewInstall(dir);
  // The store is given its folder here, before any file is read or written.
  IniStore::SetDataFolder(dir);

  if (!platform::DirectoryExists(dir)) CreateFolderTree(dir.substr(0, dir.size() - 1));
  for (const char* folder : kMediaFolders) {
    std::string path = dir + folder;
    if (!platform::DirectoryExists(path)) platform::MakeDirectory(path);
  }
  content::WriteMissingShippedPictures();
  if (new_install) {
    WriteStarterConfiguration();
    WriteLogWhenConnected("首次启动>已写入默认菜单与签到设置（文字发送），可在设置中修改");
  }

  // The previous record is released and the new one kept for the host.
  PluginInfoStorage() = PluginInfoText();
  return PluginInfoStorage().c_str();
}

void RecordStartTime() { StartTimeStorage() = platform::LocalNow(); }

const platform::LocalDateTime& StartTime() { return StartTimeStorage(); }

}  // namespace razi
