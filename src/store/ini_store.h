// IniStore: the plugin's INI files, read and written as the Windows private-profile functions
// do, kept parsed in memory and written back atomically.
//
// The store knows one data folder, given to it at initialisation (SetDataFolder); until then
// every operation fails as without a folder.
//
// "file" is a name relative to the data folder ("机器设置.ini"). "\" and "/" both separate
// folders, a leading or doubled separator is ignored ("\机器设置.ini" names the same file), and a
// name with a ".." part is refused. Names and values are GBK texts; see ini_document.h for how
// files are parsed and edited and which names and values are refused or cleaned.
//
// Caching. Each file is parsed once and kept. An operation first compares the file's size and
// modification time with the ones it was read (or last written) with, and re-reads a file changed
// by another writer; inside an export (between BeginBatch and Commit on one thread) each file is
// compared once, so an edit made while a message runs is seen from the next message on. Where the
// system reports changes in a folder (inotify on Linux), a file is compared only when its folder
// reported it since the last look: one system call per export instead of one per file. Writes
// change the kept document and are collected as the record of the running batch; Commit() (called
// when each export ends) appends that record to the write-ahead journal "写入日志.dat" in the data
// folder and returns. Changed files are written back (a checkpoint: temporary file, data flushed to
// disk, rename, so a file on disk is always whole) by a background thread once they have been
// changed for a while (机器设置.ini [存储设置] "写回延迟毫秒", default 1000; 0 writes them at every
// commit), and at once by FlushPendingWrites(), StopBackground() and DeleteFile(). Without the
// background thread (before StartBackground, after StopBackground) every commit writes the files
// back. After a checkpoint the journal is removed; a document with many edited lines is then
// parsed again from the bytes just written (on the checkpoint thread), so edited lines do not
// pile up as texts of their own. The thread writes the files outside the store's
// lock while messages go on into a new journal; the one it works for ("写入日志.dat.old") goes when
// every file is on disk. A journal left by a killed process is replayed onto the files when the
// store first touches the data folder, before anything is read, and the files checkpointed.
// A record that was cut short is ignored: its batch never ended. With [存储设置] "日志每次落盘"
// = "1" each record is flushed to disk before Commit returns (survives a power loss, not only a
// killed process).
//
// Reads see the pending writes. When another writer changed a file that has pending writes, the
// file is re-read and the pending writes are applied again on top of it: the other writer's
// changes are kept, and for a key written by both the plugin's write wins. A write-back that
// fails stays pending and is tried again at the next checkpoint.
//
// All operations are thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/ini_document.h"

namespace razi {

// The operator's settings file.
inline constexpr std::string_view kSettingsFile = "机器设置.ini";
// The store's write-ahead journal in the data folder (see above).
inline constexpr std::string_view kJournalFile = "写入日志.dat";

class IniStore {
 public:
  // The longest value ReadValue returns, in bytes (the Windows reader's 10240-byte buffer).
  static constexpr std::size_t kReadLimit = 10239;
  // The section buffer CountEntries looks through.
  static constexpr std::size_t kCountWindow = 32767;

  // Leading spaces and control characters of the three names are skipped; when one of them is
  // then empty the result is empty. Otherwise the stored value (at most kReadLimit bytes, never
  // ending inside a double-byte character) or the default without its trailing spaces.
  static std::string ReadValue(std::string_view file, std::string_view section,
                               std::string_view key, std::string_view default_value);
  // As ReadValue, without the length limit. For lists that grow by appending (a user's like
  // record, the day's vote lists), which must be read whole.
  static std::string ReadWholeValue(std::string_view file, std::string_view section,
                                    std::string_view key, std::string_view default_value);
  // Creates file, section and key as needed. False when refused (a key that is empty, contains
  // "=" or starts with "[" or ";"; a section name that is empty, contains "]", CR or LF or ends
  // in a lone GBK lead byte; no data folder; a new file in a folder that does not exist).
  static bool WriteValue(std::string_view file, std::string_view section, std::string_view key,
                         std::string_view value);
  // Reads and replaces one value under the store's lock, so no other thread comes between.
  // `change` gets the whole current value (nullopt when missing) and returns the new value, or
  // nullopt to leave it. It must not call IniStore. The result is false when nothing was written.
  static bool UpdateValue(
      std::string_view file, std::string_view section, std::string_view key,
      const std::function<std::optional<std::string>(std::optional<std::string_view>)>& change);
  // Removes the first key of that name. True also when there was nothing to remove.
  static bool DeleteKey(std::string_view file, std::string_view section, std::string_view key);
  // Removes the first section of that name with its key lines; comments stay. True also when
  // there was nothing to remove.
  static bool DeleteSection(std::string_view file, std::string_view section);
  // Removes the file, with any writes to it still pending; a missing file is not an error.
  static void DeleteFile(std::string_view file);
  // The key lines of the section that the Windows section reader returns in a buffer of
  // kCountWindow bytes; 0 for a missing file or section.
  static int CountEntries(std::string_view file, std::string_view section);
  // The names of the section's keys that have a value, in file order (duplicates included).
  static std::vector<std::string> ListKeyNames(std::string_view file, std::string_view section);
  // Every section name in file order (duplicates included).
  static std::vector<std::string> ListSectionNames(std::string_view file);
  // The whole file as it stands now, pending writes included; an empty document when missing.
  // The document does not change afterwards, later writes make a new one.
  static std::shared_ptr<const IniDocument> Document(std::string_view file);

  // A number that changes whenever the file's contents may have changed: at every change made
  // through the store and every read from disk (another writer's edit, a restored file). Equal
  // numbers mean the same contents; no two contents of any file share one. 0 for a name the
  // store refuses.
  static std::uint64_t Generation(std::string_view file);
  // The folder every file name is relative to (GBK, with a trailing separator); empty until set.
  static void SetDataFolder(std::string folder);
  static const std::string& DataFolder();

  // Starts a batch on this thread (each export calls it first): until Commit, each file is
  // compared with the disk at its first use only.
  static void BeginBatch();
  // Ends a batch of changes (each export calls it before returning): the changes go to the
  // journal as one record. A process killed after it returned loses none of them.
  static void Commit();
  // Writes every changed file back to disk now and drops the journal.
  static void FlushPendingWrites();
  // Starts the background checkpoint thread (at enable) and reads the store settings again.
  static void StartBackground();
  // Stops and joins that thread, then writes every changed file back (at disable and unload,
  // before the library can go away). True when the thread was running.
  static bool StopBackground();
  // True when some write has not reached the disk yet.
  static bool HasPendingWrites();
  // Forgets every kept file (pending writes included). For tests.
  static void ResetCache();
};

}  // namespace razi
