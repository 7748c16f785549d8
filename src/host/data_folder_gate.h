// One data folder, one writer. The plugin serves from its data folder only while it holds the
// folder's lock (store/data_folder_lock.h), from initialisation until it is disabled or unloaded.
// When another plugin holds it (a second host on the same run folder, or an old instance still
// running during an update), this one waits: it writes one line to the host's log, answers no
// message, writes nothing (the store is given no folder) and tries the lock again every
// kLockRetrySeconds seconds, and at every message. When it gets the lock it reads the files and the journal
// afresh (a journal left by a holder that was killed is replayed), does the start-up work it
// skipped, and serves. The settings window's first page shows which of the two states it is in;
// an open window closes when the plugin takes the folder over, as its threads read the store.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace razi {

inline constexpr int kLockRetrySeconds = 3;

// Calls `tick` every kLockRetrySeconds seconds on a thread of its own until `tick` returns false or Stop
// is called. Tests put in one that fires when told.
class RetryTimer {
 public:
  virtual ~RetryTimer() = default;
  virtual void Start(std::function<bool()> tick) = 0;
  // Stops the ticks and waits for a running one. Never called from inside a tick.
  virtual void Stop() = 0;
};
// Replaces the retry timer; returns the previous one.
std::unique_ptr<RetryTimer> ReplaceRetryTimer(std::unique_ptr<RetryTimer> timer);

enum class FolderState {
  kNone,     // no folder taken (before initialisation, after disable or unload)
  kServing,  // the lock is held: messages are handled
  kWaiting,  // another plugin holds the lock
};
FolderState DataFolderState();
// The home page's line for the state.
std::string DataFolderStateText();

// Initialisation and enable: takes the folder (DataDir()), after writing back and releasing a
// different one held before. `start_work` runs once the lock is held, before the store reads the
// folder's files: it gets whether the folder was a new install. True when serving.
bool TakeDataFolder(const std::function<void(bool new_install)>& start_work);
// Whether the plugin is enabled: while enabled and serving, the store's background thread runs.
void SetPluginEnabled(bool enabled);
// A message export's check: true when it may be handled. While waiting, tries the lock once;
// the message's context carries the waiting notice to the host's log.
bool ServeMessage(const std::string& context);
// Disable and unload: stops the retries, writes every change back and releases the lock.
void ReleaseDataFolder();

}  // namespace razi
