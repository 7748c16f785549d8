#include "host/data_folder_gate.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "host/first_start.h"
#include "host/plugin.h"
#include "pipeline/current_context.h"
#include "pipeline/reply.h"
#include "settings_ui/panel.h"
#include "store/data_folder_lock.h"
#include "store/ini_store.h"

namespace razi {
namespace {

class ThreadTimer final : public RetryTimer {
 public:
  ~ThreadTimer() override { Stop(); }

  void Start(std::function<bool()> tick) override {
    Stop();
    stop_ = false;
    thread_ = std::thread([this, tick = std::move(tick)] {
      std::unique_lock lock(mutex_);
      while (!wake_.wait_for(lock, std::chrono::seconds(kLockRetrySeconds), [this] { return stop_; })) {
        lock.unlock();
        const bool again = tick();
        lock.lock();
        if (!again) return;
      }
    });
  }

  void Stop() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

struct Gate {
  // Taken by the exports and the retries. The timer is started and stopped only by the host's
  // calls, before they take this mutex (a tick waits for it).
  std::mutex mutex;
  std::string folder;  // the folder taken or waited for
  std::unique_ptr<platform::FileLock> lock;
  std::atomic<FolderState> state{FolderState::kNone};
  bool enabled = false;
  bool announce_serving = false;  // a retry took the folder; the next message logs it
  std::function<void(bool)> start_work;
  std::unique_ptr<RetryTimer> timer = std::make_unique<ThreadTimer>();
};

Gate& TheGate() {
  static Gate* gate = new Gate();  // outlives every thread of the plugin
  return *gate;
}

std::string WaitingNotice(const std::string& folder) {
  return "[警告]数据文件夹正被另一个插件实例使用，本实例暂停：不回复指令、不写入数据，每" +
         std::to_string(kLockRetrySeconds) + "秒重试一次。文件夹：" + folder;
}
constexpr const char* kServingNotice =
    "数据文件夹已可用：已重新读取数据文件与写入日志，开始回复指令";

// The lock was just taken: the store reads the folder afresh (replaying a journal left behind),
// the start-up work runs, and messages are handled.
void Serve(Gate& g) {
  const bool was_waiting = g.state == FolderState::kWaiting;
  // The settings window's threads read the store, whose folder changes now.
  if (was_waiting) settings_ui::ShutdownSettingsPanel();
  const bool new_install = IsNewInstall(g.folder);
  IniStore::ResetCache();
  IniStore::SetDataFolder(g.folder);
  IniStore::FlushPendingWrites();
  if (g.start_work) g.start_work(new_install);
  g.state = FolderState::kServing;
  if (g.enabled) IniStore::StartBackground();
  if (was_waiting) g.announce_serving = true;
}

bool Tick() {
  Gate& g = TheGate();
  std::lock_guard lock(g.mutex);
  if (g.state != FolderState::kWaiting) return false;
  g.lock = TryLockDataFolder(g.folder);
  if (!g.lock) return true;
  Serve(g);
  return false;
}

// Takes DataDir(), after writing back and releasing another folder. The timer is stopped.
void Take(Gate& g) {
  const std::string dir = DataDir();
  if (g.lock && g.folder == dir) {
    // Initialised again on the folder it serves: the start-up work only.
    if (g.start_work) g.start_work(IsNewInstall(dir));
    return;
  }
  const bool noticed = g.state == FolderState::kWaiting && g.folder == dir;
  if (g.lock) {
    IniStore::FlushPendingWrites();
    g.lock.reset();
  }
  g.folder = dir;
  g.state = FolderState::kNone;
  if (dir.empty()) return;
  g.lock = TryLockDataFolder(dir);
  if (g.lock) {
    Serve(g);
    return;
  }
  IniStore::SetDataFolder("");  // nothing is read or written until the lock is held
  g.state = FolderState::kWaiting;
  if (!noticed) WriteLogWhenConnected(WaitingNotice(dir));
  g.timer->Start(Tick);
}

}  // namespace

std::unique_ptr<RetryTimer> ReplaceRetryTimer(std::unique_ptr<RetryTimer> timer) {
  Gate& g = TheGate();
  g.timer->Stop();
  std::lock_guard lock(g.mutex);
  std::swap(g.timer, timer);
  if (g.state == FolderState::kWaiting) g.timer->Start(Tick);
  return timer;
}

FolderState DataFolderState() { return TheGate().state; }

std::string DataFolderStateText() {
  switch (DataFolderState()) {
    case FolderState::kServing:
      return "●本插件正在使用（独占写入）";
    case FolderState::kWaiting:
      return "●被另一实例占用：等待中，不回复、不写入";
    case FolderState::kNone:
      break;
  }
  return "●未启用";
}

bool TakeDataFolder(const std::function<void(bool new_install)>& start_work) {
  Gate& g = TheGate();
  g.timer->Stop();
  std::lock_guard lock(g.mutex);
  g.start_work = start_work;
  Take(g);
  return g.state == FolderState::kServing;
}

void SetPluginEnabled(bool enabled) {
  Gate& g = TheGate();
  g.timer->Stop();
  std::lock_guard lock(g.mutex);
  g.enabled = enabled;
  if (!enabled) return;
  if (g.state == FolderState::kServing) {
    IniStore::StartBackground();
  } else if (!g.folder.empty()) {
    Take(g);  // after a disable, or still waiting
  }
}

bool ServeMessage(const std::string& context) {
  Gate& g = TheGate();
  std::lock_guard lock(g.mutex);
  if (g.state == FolderState::kNone) return g.folder.empty();  // never initialised: as before
  if (g.state == FolderState::kWaiting) {
    SetCurrentContext(context);  // the waiting notice goes to the host's log with it
    g.lock = TryLockDataFolder(g.folder);
    if (!g.lock) return false;
    Serve(g);
  }
  if (g.announce_serving) {
    g.announce_serving = false;
    SetCurrentContext(context);
    WriteLog(kServingNotice);
  }
  return true;
}

void ReleaseDataFolder() {
  Gate& g = TheGate();
  g.timer->Stop();
  std::lock_guard lock(g.mutex);
  g.enabled = false;
  IniStore::StopBackground();
  if (g.lock) IniStore::SetDataFolder("");
  g.lock.reset();
  g.state = FolderState::kNone;
}

}  // namespace razi
