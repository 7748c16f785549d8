#include "host/plugin.h"

#include "content/shipped_pictures.h"
#include "host/data_folder_gate.h"
#include "host/first_start.h"
#include "pipeline/current_context.h"
#include "pipeline/reply.h"

#include <utility>

#include "store/ini_store.h"

namespace razi {
namespace {

std::string& PluginInfoStorage() {
  static std::string info;
  return info;
}

std::string& DataDirStorage() {
  static std::string dir;
  return dir;
}

platform::LocalDateTime& StartTimeStorage() {
  static platform::LocalDateTime start;
  return start;
}

}  // namespace

const std::string& DataDir() { return DataDirStorage(); }

void SetDataDir(std::string dir) {
  IniStore::SetDataFolder(dir);
  DataDirStorage() = std::move(dir);
}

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
  // A context is the host's for the messages it handed over before; a new start keeps its log
  // lines for the next message's context instead of writing them with an old one.
  SetCurrentContext("");
  const std::string dir = DataDirOfHostRun();
  DataDirStorage() = dir;
  // The folder itself, for its lock file.
  if (!platform::DirectoryExists(dir)) CreateFolderTree(dir.substr(0, dir.size() - 1));
  // The store is given the folder once its lock is held (now, or when another plugin lets go),
  // and then the rest of the start-up work runs.
  TakeDataFolder([dir](bool new_install) {
    for (const char* folder : kMediaFolders) {
      std::string path = dir + folder;
      if (!platform::DirectoryExists(path)) platform::MakeDirectory(path);
    }
    content::WriteMissingShippedPictures();
    if (new_install) {
      WriteStarterConfiguration();
      WriteLogWhenConnected("首次启动>已写入默认菜单与签到设置（文字发送），可在设置中修改");
    }
  });

  // The previous record is released and the new one kept for the host.
  PluginInfoStorage() = PluginInfoText();
  return PluginInfoStorage().c_str();
}

void RecordStartTime() { StartTimeStorage() = platform::LocalNow(); }

const platform::LocalDateTime& StartTime() { return StartTimeStorage(); }

}  // namespace razi
