#include "store/ini_store.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>  // with the clocks (<chrono> itself does not build as GBK)
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/number.h"
#include "platform/append_file.h"
#include "platform/folder_watch.h"
#include "platform/platform.h"
#include "store/store_journal.h"

namespace razi {
namespace {

// A write not yet on disk, kept so it can be applied again when another writer changed the file.
struct PendingOp {
  enum class Kind { kSet, kRemoveKey, kRemoveSection } kind;
  std::string section, key, value;
};

// The writes a kept file holds that are not on disk yet, in order, kept in runs. A background
// checkpoint ends the current run when it takes its snapshot; when the file is on disk it takes
// the runs it wrote out whole, so it holds the lock for a few moves whatever the number of
// writes, and the texts are freed after the lock is let go.
class PendingOps {
 public:
  using Run = std::deque<PendingOp>;  // a deque moves no op as it grows

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  void push_back(PendingOp op) {
    if (runs_.empty() || run_ended_) runs_.emplace_back();
    run_ended_ = false;
    runs_.back().push_back(std::move(op));
    ++size_;
  }
  // Later writes begin a new run. The number of writes so far, for TakeFront.
  std::size_t EndRun() {
    run_ended_ = true;
    return size_;
  }
  // Takes out the first `count` writes (a number EndRun gave), the runs themselves when the
  // count ends on a run's end.
  std::vector<Run> TakeFront(std::size_t count) {
    std::vector<Run> taken;
    while (count > 0 && !runs_.empty() && runs_.front().size() <= count) {
      count -= runs_.front().size();
      size_ -= runs_.front().size();
      taken.push_back(std::move(runs_.front()));
      runs_.pop_front();
    }
    if (count > 0 && !runs_.empty()) {
      Run& front = runs_.front();
      front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(count));
      size_ -= count;
    }
    return taken;
  }
  void clear() {
    runs_.clear();
    size_ = 0;
  }
  template <typename F>
  void ForEach(F&& f) const {
    for (const Run& run : runs_)
      for (const PendingOp& op : run) f(op);
  }

 private:
  std::deque<Run> runs_;
  std::size_t size_ = 0;
  bool run_ended_ = false;
};

// Every kept file's contents carry a number no other contents had (see IniStore::Generation).
std::atomic<std::uint64_t> last_generation{0};
std::uint64_t NextGeneration() { return ++last_generation; }

struct CachedFile {
  std::string path;
  std::string name;  // relative to the data folder, as the journal names it
  std::shared_ptr<IniDocument> doc = std::make_shared<IniDocument>();
  platform::FileStamp stamp;           // of the disk file when last read or written
  std::uint64_t checked_in_batch = 0;  // the export whose look at the disk is still good
  // Its folder is watched: the disk is looked at again only when the watch reports the file.
  bool watched = false;
  bool maybe_changed = false;
  PendingOps pending;
  bool checkpointing = false;  // being written by the checkpoint thread outside the lock
  std::uint64_t generation = NextGeneration();  // new at every read from disk and every change
};

using Clock = std::chrono::steady_clock;

// One changed file of a background checkpoint: the document's lines as they stood when the
// checkpoint began, written out by the checkpoint thread.
struct CheckpointWork {
  std::string key, path, name;
  IniDocument::Snapshot lines;
  std::size_t changes = 0;  // pending writes the snapshot holds
  platform::FileStamp stamp;
  bool written = false;
  // Many lines were edited: the written bytes are parsed again into a compact document, which
  // replaces the kept one (with the writes made since applied to it).
  bool reparse = false;
  std::shared_ptr<IniDocument> reparsed;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, CachedFile> files;  // by folded full path on Windows
  // Changes whenever a kept file is dropped, so a pointer to one taken before is not used again.
  std::uint64_t files_epoch = 0;

  // The data folder the kept files and the journal belong to; the journal is recovered when it
  // changes (at start, or when the host gives another folder).
  std::string folder;
  bool folder_ready = false;
  std::string journal_path;
  bool journal_has_records = false;  // the journal file holds records not yet checkpointed
  // The journal, open between records; closed before it is renamed or removed.
  platform::AppendFile journal;
  // The journal the checkpoint thread is writing files for; new records go to a new journal
  // meanwhile. It stays when that checkpoint could not write every file.
  std::string old_journal_path;
  bool old_journal_exists = false;
  // The checkpoint thread is removing that journal outside the lock.
  bool removing_old_journal = false;
  // A background checkpoint has taken its snapshots and not finished yet.
  bool checkpoint_in_progress = false;
  std::string record;  // changes made since the last commit, as journal entries
  std::optional<Clock::time_point> record_since;  // when `record` got its first entry
  std::optional<Clock::time_point> dirty_since;   // first commit not yet checkpointed

  // Settings (机器设置.ini [存储设置]).
  std::chrono::milliseconds checkpoint_delay{1000};
  bool sync_journal = false;

  // The background checkpoint thread; runs between StartBackground and StopBackground.
  std::thread checkpointer;
  // The warm start's threads, and the files they are parsing (by cache key): an operation that
  // needs one of them waits for that parse instead of doing it again. Those the folder watch
  // reported meanwhile are looked at again when they arrive.
  std::vector<std::thread> warmers;
  std::unordered_set<std::string> warming;
  std::unordered_set<std::string> changed_while_warming;
  std::condition_variable warmed;
  bool checkpointer_running = false;
  bool stop_requested = false;
  std::condition_variable wake;
  // The snapshots of the checkpoint that has begun, for the checkpoint thread to write.
  std::vector<CheckpointWork> work;
  bool work_ready = false;
  bool checkpointer_waiting = false;  // the thread runs its loop, ready for work

  // Reports changed files of the folders of kept files, read once per export.
  std::unique_ptr<platform::FolderWatch> watch = std::make_unique<platform::FolderWatch>();
  std::uint64_t watch_polled_in_batch = 0;
  bool watch_lost = false;
  std::vector<std::string> watch_changes;
};

// The export running on this thread (0: none). Within one export each file is compared with
// the disk once: an outside edit made while a message runs is seen by the next one.
thread_local std::uint64_t current_batch = 0;
std::atomic<std::uint64_t> last_batch{0};

Cache& TheCache() {
  static Cache* cache = new Cache();  // lives as long as the process; exports flush before
  return *cache;
}

std::string& DataFolderStorage() {
  static std::string folder;
  return folder;
}

std::string_view SkipLeadingControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  return s;
}

// The full path of a data file, or nullopt when the name cannot name one.
std::optional<std::string> ResolvePath(std::string_view file) {
  const std::string& dir = DataFolderStorage();
  if (dir.empty()) return std::nullopt;
  file = SkipLeadingControls(file);
  if (std::size_t nul = file.find('\0'); nul != std::string_view::npos) file = file.substr(0, nul);
  const char sep = platform::kPathSeparator;
  if (!file.empty() && file != "." && file != ".." &&
      file.find_first_of("\\/") == std::string_view::npos) {
    // A plain file name (the usual case): no parts to look at.
    std::string path;
    path.reserve(dir.size() + 1 + file.size());
    path = dir;
    if (path.back() != '\\' && path.back() != '/') path += sep;
    path += file;
    return path;
  }
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < file.size();) {
    std::size_t n = gbk::CharLength(file, i);
    if (n == 1 && (file[i] == '\\' || file[i] == '/')) {
      if (!parts.back().empty()) parts.emplace_back();
    } else {
      parts.back().append(file.substr(i, n));
    }
    i += n;
  }
  if (parts.back().empty()) parts.pop_back();
  std::string path = dir;
  if (path.back() != '\\' && path.back() != '/') path += sep;
  bool first = true;
  for (const std::string& part : parts) {
    if (part == "..") return std::nullopt;
    if (part == ".") continue;
    if (!first) path += sep;
    path += part;
    first = false;
  }
  if (first) return std::nullopt;
  return path;
}

std::string CacheKey(const std::string& path) {
  // Windows file names ignore case.
  return platform::kPathSeparator == '\\' ? gbk::FoldCase(path) : path;
}

// The folder part of a file's path (up to its last separator that is a character of its own: the
// second byte of a GBK character may be "\", the separator on Windows); npos when none.
std::size_t LastSeparator(const std::string& path) {
  std::size_t sep = std::string::npos;
  for (std::size_t i = 0; i < path.size(); i += gbk::CharLength(path, i))
    if (path[i] == platform::kPathSeparator) sep = i;
  return sep;
}

bool ParentFolderExists(const std::string& path) {
  const std::size_t sep = LastSeparator(path);
  return sep == std::string::npos || platform::DirectoryExists(path.substr(0, sep));
}

void Apply(IniDocument& doc, const PendingOp& op) {
  switch (op.kind) {
    case PendingOp::Kind::kSet:
      doc.SetValue(op.section, op.key, op.value);
      break;
    case PendingOp::Kind::kRemoveKey:
      doc.RemoveKey(op.section, op.key);
      break;
    case PendingOp::Kind::kRemoveSection:
      doc.RemoveSection(op.section);
      break;
  }
}

// Reads the file from disk again and re-applies the writes still pending.
void Reload(CachedFile& f, const platform::FileStamp& stamp) {
  IniDocument doc;
  if (stamp.exists) {
    if (std::optional<std::string> bytes = platform::ReadWholeFile(f.path)) {
      doc = IniDocument::ParseOwned(std::move(*bytes));
    }
  }
  f.pending.ForEach([&](const PendingOp& op) { Apply(doc, op); });
  f.doc = std::make_shared<IniDocument>(std::move(doc));
  f.stamp = stamp;
  f.generation = NextGeneration();
}

std::string NameInFolder(const Cache& cache, const std::string& path) {
  std::size_t skip =
      path.compare(0, cache.folder.size(), cache.folder) == 0 ? cache.folder.size() : 0;
  while (skip < path.size() && (path[skip] == '\\' || path[skip] == '/')) ++skip;
  return path.substr(skip);
}

// Starts watching the folder of a file about to be read; false when it cannot be watched.
bool WatchFolderOf(Cache& cache, const std::string& path) {
  if (cache.watch_lost) return false;
  const std::size_t sep = LastSeparator(path);
  return sep != std::string::npos && sep > 0 && cache.watch->Add(path.substr(0, sep));
}

// A new watch, for files kept from now on.
void ForgetWatch(Cache& cache) {
  cache.watch = std::make_unique<platform::FolderWatch>();
  cache.watch_polled_in_batch = 0;
  cache.watch_lost = false;
  cache.changed_while_warming.clear();
}

// Reads what the folder watch reported (once per export): the kept files it names are looked at
// again at their next use; when it cannot tell, every file is looked at at every use from now on.
void PollWatch(Cache& cache) {
  const std::uint64_t batch = current_batch;
  if (batch != 0 && cache.watch_polled_in_batch == batch) return;
  cache.watch_polled_in_batch = batch;
  if (cache.watch_lost) return;
  cache.watch_changes.clear();
  if (!cache.watch->Poll(cache.watch_changes)) {
    cache.watch_lost = true;
    for (auto& [key, f] : cache.files) f.watched = false;
    return;
  }
  for (const std::string& path : cache.watch_changes) {
    std::string key = CacheKey(path);
    if (auto it = cache.files.find(key); it != cache.files.end()) {
      it->second.maybe_changed = true;
    } else if (cache.warming.contains(key)) {
      cache.changed_while_warming.insert(std::move(key));
    }
  }
}

// The kept file, current with the disk. Caller holds the lock. The disk is looked at once per
// export, and for a file in a watched folder only when the watch reported it since.
CachedFile& Fresh(Cache& cache, std::unique_lock<std::mutex>& lock, const std::string& path) {
  std::string key = CacheKey(path);
  while (cache.warming.contains(key)) cache.warmed.wait(lock);
  auto [it, added] = cache.files.try_emplace(std::move(key));
  CachedFile& f = it->second;
  const std::uint64_t batch = current_batch;
  if (!added && batch != 0 && f.checked_in_batch == batch) return f;
  f.checked_in_batch = batch;
  if (added) {
    // Watched before the look, so any later change is reported.
    f.watched = WatchFolderOf(cache, path);
    PollWatch(cache);
    f.maybe_changed = false;
    f.path = path;
    f.name = NameInFolder(cache, path);
    Reload(f, platform::StatFile(path));
    return f;
  }
  if (f.watched) {
    PollWatch(cache);
    if (f.watched && !f.maybe_changed) return f;
  }
  if (f.checkpointing) return f;  // the checkpoint's rename is reported, or looked at, later
  f.maybe_changed = false;
  platform::FileStamp stamp = platform::StatFile(path);
  if (!(f.stamp == stamp)) Reload(f, stamp);
  return f;
}

// The files this thread's running export has used, by the name it gave: within an export a file
// is compared with the disk once, so a second use needs neither its path nor a look-up by path.
// Plain data only: the Windows build's emulated thread-local storage does not order a
// destructor against the release of the storage at a thread's end.
struct RecentFile {
  static constexpr std::size_t kLongestName = 62;
  char name[kLongestName];
  std::uint8_t length;
  CachedFile* file;
  std::uint64_t batch;
  std::uint64_t epoch;
  bool Names(std::string_view file_name) const {
    return std::string_view(name, length) == file_name;
  }
};
static_assert(std::is_trivially_destructible_v<RecentFile>);
thread_local std::array<RecentFile, 8> recent_files{};
thread_local std::size_t recent_next = 0;

// The kept file of a name, current with the disk; nullptr when the name cannot name a file.
// Caller holds the lock and has called UseCurrentFolder.
CachedFile* KeptFile(Cache& cache, std::unique_lock<std::mutex>& lock, std::string_view file) {
  const std::uint64_t batch = current_batch;
  if (batch != 0) {
    for (const RecentFile& r : recent_files) {
      if (r.batch == batch && r.epoch == cache.files_epoch && r.Names(file)) return r.file;
    }
  }
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return nullptr;
  CachedFile& f = Fresh(cache, lock, *path);
  if (batch != 0 && file.size() <= RecentFile::kLongestName) {
    RecentFile& r = recent_files[recent_next++ % recent_files.size()];
    file.copy(r.name, file.size());
    r.length = static_cast<std::uint8_t>(file.size());
    r.file = &f;
    r.batch = batch;
    r.epoch = cache.files_epoch;
  }
  return &f;
}

// The document for changing: a copy when a reader still holds the current one.
IniDocument& Writable(CachedFile& f) {
  f.generation = NextGeneration();
  if (f.doc.use_count() > 1) f.doc = std::make_shared<IniDocument>(*f.doc);
  return *f.doc;
}

// ---- Journal and checkpoints (caller holds the lock) ----

bool AppendRecord(Cache& cache, std::string_view payload) {
  if (!cache.journal.Open(cache.journal_path)) return false;
  if (!cache.journal.Append(journal::Seal(payload), cache.sync_journal)) {
    // Perhaps only this handle went bad: the next record opens the file again.
    cache.journal.Close();
    return false;
  }
  // A journal just created must also be found after a power loss.
  if (cache.sync_journal && !cache.journal_has_records) platform::SyncFolderOf(cache.journal_path);
  cache.journal_has_records = true;
  return true;
}

// Writes every file with changes back; when all are on disk the journal is dropped. Changes made
// since the last commit are written too (they are then on disk, so they leave the record).
bool CheckpointLocked(Cache& cache, std::unique_lock<std::mutex>& lock) {
  cache.wake.wait(lock, [&] { return !cache.checkpoint_in_progress; });
  const bool journaled = cache.journal_has_records || cache.old_journal_exists;
  bool all_written = true;
  bool any_written = false;
  for (auto& [key, f] : cache.files) {
    if (f.pending.empty()) continue;
    platform::FileStamp before = platform::StatFile(f.path);
    if (!(before == f.stamp)) Reload(f, before);
    std::string bytes = f.doc->Serialize();
    if (journaled) {
      // Recovery must know whether this replacement happened before a crash.
      std::string marker;
      journal::AppendCheckpoint(marker, f.name, bytes);
      if (!AppendRecord(cache, marker)) {
        all_written = false;
        continue;
      }
    }
    if (platform::WriteFileAtomic(f.path, bytes)) {
      f.stamp = platform::StatFile(f.path);
      f.pending.clear();
      any_written = true;
      if (journaled) {
        std::string done;
        journal::AppendEntry(done, journal::Kind::kCheckpointDone, f.name);
        AppendRecord(cache, done);
      }
    } else {
      all_written = false;
      if (journaled) {
        std::string failed;
        journal::AppendEntry(failed, journal::Kind::kCheckpointFailed, f.name);
        AppendRecord(cache, failed);
      }
    }
  }
  if (!all_written) return false;
  if (any_written && journaled && cache.sync_journal) platform::SyncFolderOf(cache.journal_path);
  if (cache.old_journal_exists && (platform::RemoveFile(cache.old_journal_path) ||
                                   !platform::StatFile(cache.old_journal_path).exists)) {
    cache.old_journal_exists = false;
  }
  if (cache.journal_has_records) {
    cache.journal.Close();
    if (platform::RemoveFile(cache.journal_path) ||
        !platform::StatFile(cache.journal_path).exists) {
      cache.journal_has_records = false;
    }
  }
  cache.record.clear();
  cache.record_since.reset();
  cache.dirty_since.reset();
  return true;
}

void ReadSettings(Cache& cache, std::unique_lock<std::mutex>& lock) {
  std::optional<std::string> path = ResolvePath(kSettingsFile);
  if (!path) return;
  const IniDocument& doc = *Fresh(cache, lock, *path).doc;
  std::optional<std::int64_t> delay =
      ParseLeadingInteger(doc.Value("存储设置", "写回延迟毫秒", "1000"));
  cache.checkpoint_delay = std::chrono::milliseconds(delay && *delay >= 0 ? *delay : 1000);
  cache.sync_journal = doc.Value("存储设置", "日志每次落盘", "0") == "1";
}

// Replays the journal a killed process left onto the files, then checkpoints them.
void Recover(Cache& cache, std::unique_lock<std::mutex>& lock) {
  // A checkpoint cut short leaves the journal it was writing for beside the newer one.
  journal::Contents contents;
  if (std::optional<std::string> old = platform::ReadWholeFile(cache.old_journal_path)) {
    contents.entries = journal::Decode(*old).entries;
    cache.old_journal_exists = true;
  }
  std::optional<std::string> bytes = platform::ReadWholeFile(cache.journal_path);
  journal::Contents current = journal::Decode(bytes.value_or(std::string()));
  for (journal::Entry& e : current.entries) contents.entries.push_back(std::move(e));
  cache.journal_has_records = !current.entries.empty();
  if (contents.entries.empty()) {
    // Empty, or only a record cut short.
    if (bytes) platform::RemoveFile(cache.journal_path);
    if (cache.old_journal_exists) platform::RemoveFile(cache.old_journal_path);
    cache.old_journal_exists = false;
    return;
  }
  if (bytes && current.whole_bytes != bytes->size()) {
    // A torn last record: keep only the whole ones so later records can follow them.
    platform::WriteFileAtomic(cache.journal_path,
                              std::string_view(*bytes).substr(0, current.whole_bytes));
  }

  // Entries by file, in order.
  std::map<std::string, std::vector<const journal::Entry*>> by_file;
  for (const journal::Entry& e : contents.entries) by_file[e.file].push_back(&e);

  for (auto& [name, entries] : by_file) {
    std::optional<std::string> path = ResolvePath(name);
    if (!path) continue;
    // Where the file on disk stands: after its last checkpoint that happened.
    std::size_t start = 0;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t open = kNone;  // a checkpoint whose outcome was never written
    for (std::size_t i = 0; i < entries.size(); ++i) {
      switch (entries[i]->kind) {
        case journal::Kind::kCheckpoint:
          open = i;
          break;
        case journal::Kind::kCheckpointDone:
          if (open != kNone) start = open + 1;
          open = kNone;
          break;
        case journal::Kind::kCheckpointFailed:
          open = kNone;
          break;
        default:
          break;
      }
    }
    if (open != kNone) {
      // The process died while replacing this file: look at what is on disk.
      std::string disk = platform::ReadWholeFile(*path).value_or(std::string());
      if (disk.size() == entries[open]->size && journal::Hash(disk) == entries[open]->hash) {
        start = open + 1;
      }
    }
    std::optional<std::size_t> deleted;
    for (std::size_t i = start; i < entries.size(); ++i) {
      if (entries[i]->kind == journal::Kind::kDeleteFile) deleted = i;
    }
    if (deleted) {
      platform::RemoveFile(*path);
      cache.files.erase(CacheKey(*path));
      ++cache.files_epoch;
      start = *deleted + 1;
    }
    CachedFile& f = Fresh(cache, lock, *path);
    for (std::size_t i = start; i < entries.size(); ++i) {
      const journal::Entry& e = *entries[i];
      PendingOp op;
      switch (e.kind) {
        case journal::Kind::kSet:
          op = PendingOp{PendingOp::Kind::kSet, e.section, e.key, e.value};
          break;
        case journal::Kind::kRemoveKey:
          op = PendingOp{PendingOp::Kind::kRemoveKey, e.section, e.key, {}};
          break;
        case journal::Kind::kRemoveSection:
          op = PendingOp{PendingOp::Kind::kRemoveSection, e.section, {}, {}};
          break;
        default:
          continue;
      }
      Apply(Writable(f), op);
      f.pending.push_back(std::move(op));
    }
  }
  CheckpointLocked(cache, lock);
}

// Follows the host's data folder: the kept files belong to one folder, and a new folder's
// journal is replayed before anything in it is read.
void UseCurrentFolder(Cache& cache, std::unique_lock<std::mutex>& lock) {
  const std::string& folder = DataFolderStorage();
  if (cache.folder_ready && folder == cache.folder) return;
  if (cache.folder_ready) CheckpointLocked(cache, lock);
  cache.journal.Close();
  cache.files.clear();
  ++cache.files_epoch;
  cache.record.clear();
  cache.record_since.reset();
  cache.dirty_since.reset();
  cache.journal_has_records = false;
  cache.old_journal_exists = false;
  ForgetWatch(cache);
  cache.folder = folder;
  cache.folder_ready = true;
  if (folder.empty()) return;
  cache.journal_path = folder;
  if (cache.journal_path.back() != '\\' && cache.journal_path.back() != '/') {
    cache.journal_path += platform::kPathSeparator;
  }
  cache.journal_path += kJournalFile;
  cache.old_journal_path = cache.journal_path + ".old";
  ReadSettings(cache, lock);
  Recover(cache, lock);
}

// Adds a change just made to the record of the running export.
void Record(Cache& cache, const CachedFile& f, const PendingOp& op) {
  if (cache.record.empty()) cache.record_since = Clock::now();
  switch (op.kind) {
    case PendingOp::Kind::kSet:
      journal::AppendEntry(cache.record, journal::Kind::kSet, f.name, op.section, op.key, op.value);
      break;
    case PendingOp::Kind::kRemoveKey:
      journal::AppendEntry(cache.record, journal::Kind::kRemoveKey, f.name, op.section, op.key);
      break;
    case PendingOp::Kind::kRemoveSection:
      journal::AppendEntry(cache.record, journal::Kind::kRemoveSection, f.name, op.section);
      break;
  }
}

bool BeginBackgroundCheckpoint(Cache& cache);

// Ends a batch of changes: one journal record, then the files are left to the checkpoint
// thread, or written at once when it does not run.
void CommitLocked(Cache& cache, std::unique_lock<std::mutex>& lock) {
  if (cache.record.empty()) return;
  if (!cache.checkpointer_running || cache.checkpoint_delay.count() == 0) {
    if (AppendRecord(cache, cache.record)) {
      cache.record.clear();
      cache.record_since.reset();
    }
    CheckpointLocked(cache, lock);
    return;
  }
  if (!AppendRecord(cache, cache.record)) {
    CheckpointLocked(cache, lock);  // no journal: the files themselves must hold the changes now
    return;
  }
  cache.record.clear();
  cache.record_since.reset();
  const Clock::time_point now = Clock::now();
  if (!cache.dirty_since) {
    cache.dirty_since = now;
    cache.wake.notify_all();
  } else if (cache.checkpointer_waiting && now >= *cache.dirty_since + cache.checkpoint_delay) {
    // Due: begin it here, between two messages, so a steady stream never puts it off.
    BeginBackgroundCheckpoint(cache);
  }
}

// Begins a background checkpoint (caller holds the lock): the journal is set aside, a snapshot
// of each changed document is taken (its cost grows with the changes, not the file: the lines
// are shared until changed) and the checkpoint thread is woken to write them while messages go
// on into a new journal. False when this checkpoint cannot run in the background.
bool BeginBackgroundCheckpoint(Cache& cache) {
  if (cache.checkpoint_in_progress || !cache.record.empty() || cache.old_journal_exists ||
      cache.removing_old_journal || !cache.journal_has_records) {
    return false;
  }
  cache.journal.Close();
  if (!platform::RenameFile(cache.journal_path, cache.old_journal_path)) return false;
  if (cache.sync_journal) platform::SyncFolderOf(cache.journal_path);
  cache.old_journal_exists = true;
  cache.journal_has_records = false;
  cache.dirty_since.reset();
  cache.work.clear();
  for (auto& [key, f] : cache.files) {
    if (f.pending.empty()) continue;
    platform::FileStamp before = platform::StatFile(f.path);
    if (!(before == f.stamp)) Reload(f, before);
    f.checkpointing = true;
    cache.work.push_back({key,
                          f.path,
                          f.name,
                          f.doc->TakeSnapshot(),
                          f.pending.EndRun(),
                          {},
                          false,
                          f.doc->WorthReparsing(),
                          nullptr});
  }
  cache.checkpoint_in_progress = true;
  cache.work_ready = true;
  cache.wake.notify_all();
  return true;
}

// The checkpoint thread's part: the snapshots are written outside the lock, then the writes
// they hold stop being pending, and the old journal goes when every file is on disk.
bool WriteBackgroundCheckpoint(Cache& cache, std::unique_lock<std::mutex>& lock) {
  std::vector<CheckpointWork> work = std::move(cache.work);
  cache.work.clear();
  cache.work_ready = false;
  const std::string old_path = cache.old_journal_path;
  const bool sync = cache.sync_journal;
  lock.unlock();
  for (CheckpointWork& w : work) {
    std::string bytes = w.lines.Serialize();
    w.lines = IniDocument::Snapshot();
    std::string marker;
    journal::AppendCheckpoint(marker, w.name, bytes);
    if (!platform::AppendToFile(old_path, journal::Seal(marker), false)) continue;
    w.written = platform::WriteFileAtomic(w.path, bytes);
    if (w.written) w.stamp = platform::StatFile(w.path);
    if (w.written && w.reparse) {
      w.reparsed = std::make_shared<IniDocument>(IniDocument::ParseOwned(std::move(bytes)));
    }
    std::string outcome;
    journal::AppendEntry(
        outcome, w.written ? journal::Kind::kCheckpointDone : journal::Kind::kCheckpointFailed,
        w.name);
    platform::AppendToFile(old_path, journal::Seal(outcome), false);
  }
  // What the written files no longer need (the writes they hold, replaced documents) is freed
  // after the lock is let go: at a million users that is tens of thousands of texts a second.
  std::vector<PendingOps::Run> written_ops;
  std::vector<std::shared_ptr<IniDocument>> replaced;
  lock.lock();
  cache.checkpoint_in_progress = false;
  cache.wake.notify_all();
  bool all_written = true;
  for (CheckpointWork& w : work) {
    auto it = cache.files.find(w.key);
    if (it == cache.files.end()) continue;
    CachedFile& f = it->second;
    f.checkpointing = false;
    if (!w.written) {
      all_written = false;
      continue;
    }
    f.stamp = w.stamp;
    for (PendingOps::Run& run : f.pending.TakeFront(w.changes))
      written_ops.push_back(std::move(run));
    if (w.reparsed) {
      f.pending.ForEach([&](const PendingOp& op) { Apply(*w.reparsed, op); });
      replaced.push_back(std::move(f.doc));
      f.doc = std::move(w.reparsed);
    }
  }
  bool dirty = false;
  for (const auto& [key, f] : cache.files) dirty = dirty || !f.pending.empty();
  if (dirty && !cache.dirty_since) cache.dirty_since = Clock::now();
  // The old journal is removed outside the lock as well (removing a file of megabytes can take a
  // millisecond). Meanwhile no checkpoint begins: it would set the journal aside in its place.
  cache.removing_old_journal = all_written;
  lock.unlock();
  written_ops.clear();
  replaced.clear();
  work.clear();
  bool removed = false;
  if (all_written) {
    if (sync) platform::SyncFolderOf(old_path);
    removed = platform::RemoveFile(old_path) || !platform::StatFile(old_path).exists;
  }
  lock.lock();
  cache.removing_old_journal = false;
  if (removed) cache.old_journal_exists = false;
  return all_written;
}

// Warm start: the large data files are parsed before the first messages need them (at a million
// users one takes a tenth of a second or more). The smallest go first, so the most files are
// ready soonest. Reading and parsing happen outside the lock, one file at a time per thread, and
// a message that needs the file being parsed waits for that parse and uses it; a file some
// operation has loaded meanwhile is left as it is.
struct WarmList {
  std::string folder;
  std::vector<platform::FolderEntry> files;
  std::atomic<std::size_t> next{0};
};

std::shared_ptr<WarmList> ListFilesToWarm(const std::string& folder) {
  constexpr std::uint64_t kWorthIt = 64 * 1024;
  constexpr std::size_t kMostFiles = 32;
  auto list = std::make_shared<WarmList>();
  list->folder = folder;
  list->files = platform::ListFiles(folder);
  std::erase_if(list->files, [](const platform::FolderEntry& e) {
    return e.size < kWorthIt || e.name.size() < 4 ||
           !gbk::EqualsIgnoringCase(std::string_view(e.name).substr(e.name.size() - 4), ".ini");
  });
  std::sort(list->files.begin(), list->files.end(),
            [](const auto& a, const auto& b) { return a.size > b.size; });
  if (list->files.size() > kMostFiles) list->files.resize(kMostFiles);
  std::reverse(list->files.begin(), list->files.end());
  return list;
}

void WarmUp(Cache& cache, WarmList& list) {
  std::unique_lock lock(cache.mutex, std::defer_lock);
  for (std::size_t i = list.next++; i < list.files.size(); i = list.next++) {
    const std::string& folder = list.folder;
    std::string path = folder;
    if (path.back() != '\\' && path.back() != '/') path += platform::kPathSeparator;
    path += list.files[i].name;
    std::string key = CacheKey(path);
    lock.lock();
    if (cache.stop_requested || !cache.folder_ready || cache.folder != folder) break;
    if (cache.files.contains(key) || cache.warming.contains(key)) {
      lock.unlock();
      continue;
    }
    const bool watched = WatchFolderOf(cache, path);
    cache.warming.insert(key);
    lock.unlock();
    platform::FileStamp stamp = platform::StatFile(path);
    std::optional<std::string> bytes = platform::ReadWholeFile(path);
    std::shared_ptr<IniDocument> doc;
    if (bytes) doc = std::make_shared<IniDocument>(IniDocument::ParseOwned(std::move(*bytes)));
    bytes.reset();
    lock.lock();
    cache.warming.erase(key);
    const bool reported = cache.changed_while_warming.erase(key) > 0;
    cache.warmed.notify_all();
    if (doc && cache.folder_ready && cache.folder == folder) {
      auto [it, added] = cache.files.try_emplace(key);
      if (added) {
        // A change between the look and the read only makes the next access read it again.
        it->second.path = path;
        it->second.name = NameInFolder(cache, path);
        it->second.doc = std::move(doc);
        it->second.stamp = stamp;
        it->second.watched = watched && !cache.watch_lost;
        it->second.maybe_changed = reported;
      }
    }
    lock.unlock();
  }
}

void CheckpointLoop(Cache& cache) {
  std::unique_lock lock(cache.mutex);
  cache.checkpointer_waiting = true;
  // A checkpoint begun by a commit is written even when a stop is asked for meanwhile: the
  // stopping thread waits for it.
  while (!cache.stop_requested || cache.work_ready) {
    if (cache.work_ready) {
      if (!WriteBackgroundCheckpoint(cache, lock)) cache.dirty_since = Clock::now();  // later
      continue;
    }
    if (!cache.dirty_since || cache.checkpoint_in_progress) {
      cache.wake.wait(lock);
      continue;
    }
    Clock::time_point due = *cache.dirty_since + cache.checkpoint_delay;
    // While messages come, the commit that ends one begins the checkpoint; changes of a batch
    // still running are left out unless the batch takes unusually long.
    if (cache.record_since) due = std::max(due, *cache.record_since + std::chrono::seconds(2));
    if (Clock::now() < due) {
      cache.wake.wait_until(lock, due);
      continue;
    }
    if (!BeginBackgroundCheckpoint(cache) && !CheckpointLocked(cache, lock)) {
      cache.dirty_since = Clock::now();  // try later
    }
  }
}

bool StopCheckpointer(Cache& cache) {
  std::thread thread;
  std::vector<std::thread> warmers;
  {
    std::unique_lock lock(cache.mutex);
    if (!cache.checkpointer_running) return false;
    cache.stop_requested = true;
    cache.checkpointer_running = false;
    cache.wake.notify_all();
    thread = std::move(cache.checkpointer);
    warmers = std::move(cache.warmers);
    cache.warmers.clear();
  }
  for (std::thread& warmer : warmers) warmer.join();
  if (thread.joinable()) thread.join();
  return true;
}

#if !defined(_WIN32)
// A library unloaded without the unload call still stops its thread before its code goes away.
// (On Windows this would run under the loader lock, where joining a thread cannot finish; the
// host's unload call stops it there.)
struct StopAtUnload {
  ~StopAtUnload() { StopCheckpointer(TheCache()); }
} stop_at_unload;
#endif

std::optional<std::string> ReadRaw(std::string_view file, std::string_view section,
                                   std::string_view key) {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  CachedFile* f = KeptFile(cache, lock, file);
  if (f == nullptr) return std::nullopt;
  std::optional<std::string_view> found = f->doc->Find(section, key);
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::string ReadWith(std::string_view file, std::string_view section, std::string_view key,
                     std::string_view default_value, std::size_t limit) {
  file = SkipLeadingControls(file);
  section = SkipLeadingControls(section);
  key = SkipLeadingControls(key);
  if (file.empty() || section.empty() || key.empty()) return {};
  std::optional<std::string> value = ReadRaw(file, section, key);
  if (!value) {
    while (!default_value.empty() && default_value.back() == ' ') default_value.remove_suffix(1);
    return std::string(gbk::CutAt(default_value, limit));
  }
  if (value->size() > limit) value->resize(gbk::CutAt(*value, limit).size());
  return std::move(*value);
}

// Sets the value in the kept file; false when the key already holds it. Then only the line's
// spelling could change, and the file is left alone.
bool SetUnlessSame(CachedFile& f, std::string_view section, std::string_view key,
                   std::string_view value) {
  return Writable(f).SetValueUnlessSame(section, key, value) == IniDocument::Change::kChanged;
}

// Runs one change on the kept file under the lock and records it as pending.
bool Change(std::string_view file, PendingOp op) {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  CachedFile* kept = KeptFile(cache, lock, file);
  if (kept == nullptr) return false;
  CachedFile& f = *kept;
  switch (op.kind) {
    case PendingOp::Kind::kSet: {
      if (!IniDocument::SectionNameForWrite(op.section) || !IniDocument::KeyNameForWrite(op.key)) {
        return false;
      }
      if (!f.stamp.exists && f.pending.empty() && !ParentFolderExists(f.path)) return false;
      if (!SetUnlessSame(f, op.section, op.key, op.value)) return true;
      break;
    }
    case PendingOp::Kind::kRemoveKey:
      if (!f.doc->HasKey(op.section, op.key)) return true;
      Writable(f).RemoveKey(op.section, op.key);
      break;
    case PendingOp::Kind::kRemoveSection:
      if (!f.doc->FindSection(op.section)) return true;
      Writable(f).RemoveSection(op.section);
      break;
  }
  Record(cache, f, op);
  f.pending.push_back(std::move(op));
  return true;
}

}  // namespace

std::string IniStore::ReadValue(std::string_view file, std::string_view section,
                                std::string_view key, std::string_view default_value) {
  return ReadWith(file, section, key, default_value, kReadLimit);
}

std::string IniStore::ReadWholeValue(std::string_view file, std::string_view section,
                                     std::string_view key, std::string_view default_value) {
  return ReadWith(file, section, key, default_value, std::string::npos);
}

bool IniStore::WriteValue(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view value) {
  return Change(file, PendingOp{PendingOp::Kind::kSet, std::string(section), std::string(key),
                                std::string(value)});
}

bool IniStore::UpdateValue(
    std::string_view file, std::string_view section, std::string_view key,
    const std::function<std::optional<std::string>(std::optional<std::string_view>)>& change) {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  CachedFile* kept = KeptFile(cache, lock, file);
  if (kept == nullptr) return false;
  CachedFile& f = *kept;
  if (!f.stamp.exists && f.pending.empty() && !ParentFolderExists(f.path)) return false;
  // The key is looked up once, for reading and replacing it.
  std::optional<std::string> next;
  const IniDocument::Change result = Writable(f).Update(section, key, change, &next);
  if (result == IniDocument::Change::kRefused || !next) return false;
  if (result == IniDocument::Change::kUnchanged) return true;
  PendingOp op{PendingOp::Kind::kSet, std::string(section), std::string(key), std::move(*next)};
  Record(cache, f, op);
  f.pending.push_back(std::move(op));
  return true;
}

bool IniStore::DeleteKey(std::string_view file, std::string_view section, std::string_view key) {
  return Change(file,
                PendingOp{PendingOp::Kind::kRemoveKey, std::string(section), std::string(key), {}});
}

bool IniStore::DeleteSection(std::string_view file, std::string_view section) {
  return Change(file, PendingOp{PendingOp::Kind::kRemoveSection, std::string(section), {}, {}});
}

void IniStore::DeleteFile(std::string_view file) {
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return;
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  // Every change so far goes to the files first, so a journal replayed after a crash never
  // applies changes made before the removal to a file that no longer holds them.
  CheckpointLocked(cache, lock);
  auto it = cache.files.find(CacheKey(*path));
  if (cache.journal_has_records) {
    // Some file could not be written: the journal must say the file was removed.
    std::string name = it != cache.files.end() ? it->second.name : NameInFolder(cache, *path);
    std::string record = std::move(cache.record);
    cache.record.clear();
    cache.record_since.reset();
    journal::AppendEntry(record, journal::Kind::kDeleteFile, name);
    AppendRecord(cache, record);
  }
  bool gone = platform::RemoveFile(*path) || !platform::StatFile(*path).exists;
  if (it == cache.files.end()) return;
  if (gone) {
    cache.files.erase(it);
    ++cache.files_epoch;
  } else {
    Reload(it->second, platform::StatFile(*path));
  }
}

int IniStore::CountEntries(std::string_view file, std::string_view section) {
  return Document(file)->CountEntries(section, kCountWindow);
}

std::vector<std::string> IniStore::ListKeyNames(std::string_view file, std::string_view section) {
  return Document(file)->KeyNames(section);
}

std::vector<std::string> IniStore::ListSectionNames(std::string_view file) {
  return Document(file)->SectionNames();
}

std::shared_ptr<const IniDocument> IniStore::Document(std::string_view file) {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  CachedFile* f = KeptFile(cache, lock, file);
  if (f == nullptr) return std::make_shared<const IniDocument>();
  return f->doc;
}

std::uint64_t IniStore::Generation(std::string_view file) {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  CachedFile* f = KeptFile(cache, lock, file);
  return f == nullptr ? 0 : f->generation;
}

void IniStore::BeginBatch() { current_batch = ++last_batch; }

void IniStore::Commit() {
  current_batch = 0;
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  CommitLocked(cache, lock);
}

void IniStore::FlushPendingWrites() {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  CheckpointLocked(cache, lock);
}

void IniStore::StartBackground() {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  ReadSettings(cache, lock);
  if (cache.checkpointer_running) return;
  cache.stop_requested = false;
  cache.checkpointer_running = true;
  cache.checkpointer_waiting = false;
  cache.checkpointer = std::thread([&cache] { CheckpointLoop(cache); });
  // Two threads, so a second core is busy while the message thread waits for one of them.
  if (const std::string folder = cache.folder; !folder.empty()) {
    lock.unlock();
    std::shared_ptr<WarmList> list = ListFilesToWarm(folder);
    lock.lock();
    for (int i = 0; i < 2 && cache.checkpointer_running; ++i) {
      cache.warmers.emplace_back([&cache, list] { WarmUp(cache, *list); });
    }
  }
}

bool IniStore::StopBackground() {
  Cache& cache = TheCache();
  const bool was_running = StopCheckpointer(cache);
  FlushPendingWrites();
  return was_running;
}

bool IniStore::HasPendingWrites() {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  UseCurrentFolder(cache, lock);
  for (const auto& [key, f] : cache.files) {
    if (!f.pending.empty()) return true;
  }
  return false;
}

void IniStore::SetDataFolder(std::string folder) { DataFolderStorage() = std::move(folder); }

const std::string& IniStore::DataFolder() { return DataFolderStorage(); }

void IniStore::ResetCache() {
  Cache& cache = TheCache();
  std::unique_lock lock(cache.mutex);
  cache.wake.wait(lock, [&] { return !cache.checkpoint_in_progress; });
  cache.journal.Close();
  cache.files.clear();
  ++cache.files_epoch;
  cache.record.clear();
  cache.record_since.reset();
  cache.dirty_since.reset();
  cache.journal_has_records = false;
  cache.old_journal_exists = false;
  ForgetWatch(cache);
  cache.folder_ready = false;
}

}  // namespace razi
