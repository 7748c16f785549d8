// Tells which files of a few folders may have changed, so a reader that keeps files in memory
// need not ask the file system about each of them every time. Implemented in posix/ (inotify)
// and win32/.
//
// On Windows the watch is not used: its change notifications report a write to a file only once
// the system's cache has written it out, so an edit could stay unseen for seconds. Add() is
// false there and the caller looks at the files itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace razi::platform {

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Starts watching a folder (a GBK path, without a trailing separator) for files created,
  // written, renamed, removed or touched in it (not in its subfolders). False when it cannot be
  // watched; true also when it is watched already.
  bool Add(const std::string& folder);
  // Adds to `changed` the paths (folder, separator, file name) of the files that changed since
  // the last call, as reported. False when the watch cannot tell (events were lost, or a
  // watched folder was removed or renamed): anything in the watched folders may have changed,
  // and the watch keeps answering false from then on.
  bool Poll(std::vector<std::string>& changed);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace razi::platform
