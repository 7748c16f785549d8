/*
 * Watches folders for file changes through one inotify descriptor, which is made non-blocking on
 * the first Add. Add registers each folder once and maps its watch descriptor to the folder name.
 * Poll turns the queued events into full paths of changed entries. Once the queue overflows, or a
 * watched folder is deleted, moved or unwatched, the watch is marked lost and every later Poll
 * returns false.
 */
#include <errno.h>
#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <unordered_map>

#include "platform/folder_watch.h"
#include "platform/platform.h"

namespace razi::platform {

struct FolderWatch::State {
  int fd = -1;
  std::unordered_map<int, std::string> folders;  // by watch descriptor
  bool lost = false;
};

FolderWatch::FolderWatch() : state_(std::make_unique<State>()) {}

FolderWatch::~FolderWatch() {
  if (state_->fd >= 0) ::close(state_->fd);
}

bool FolderWatch::Add(const std::string& folder) {
  State& s = *state_;
  for (const auto& [wd, name] : s.folders) {
    if (name == folder) return true;
  }
  if (s.fd < 0) s.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (s.fd < 0) return false;
  const int wd = ::inotify_add_watch(
      s.fd, GbkToUtf8(folder).c_str(),
      IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
          IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (wd < 0) return false;
  s.folders[wd] = folder;
  return true;
}

bool FolderWatch::Poll(std::vector<std::string>& changed) {
  State& s = *state_;
  if (s.lost) return false;
  if (s.fd < 0) return true;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) {
      s.lost = true;
      return false;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        s.lost = true;
        return false;
      }
      auto folder = s.folders.find(event->wd);
      // Events with no name concern the folder itself and add no path.
      if (folder == s.folders.end() || event->len == 0) continue;
      changed.push_back(folder->second + kPathSeparator + Utf8ToGbk(event->name));
    }
    // A read that did not fill the buffer took every event queued when it ran.
    if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
      // If a read stopped within one largest possible event of the buffer's end, events may
      // remain, so the loop reads again.
      return true;
    }
  }
}

}  // namespace razi::platform
