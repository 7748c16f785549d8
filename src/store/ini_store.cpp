#include "store/ini_store.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/platform.h"

namespace razi {
namespace {

// A write not yet on disk, kept so it can be applied again when another writer changed the file.
struct PendingOp {
  enum class Kind { kSet, kRemoveKey, kRemoveSection } kind;
  std::string section, key, value;
};

struct CachedFile {
  std::string path;
  std::shared_ptr<IniDocument> doc = std::make_shared<IniDocument>();
  platform::FileStamp stamp;  // of the disk file when last read or written
  std::vector<PendingOp> pending;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, CachedFile> files;  // by folded full path on Windows
};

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

bool ParentFolderExists(const std::string& path) {
  std::size_t sep = path.rfind(platform::kPathSeparator);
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
      doc = IniDocument::Parse(*bytes);
    }
  }
  for (const PendingOp& op : f.pending) Apply(doc, op);
  f.doc = std::make_shared<IniDocument>(std::move(doc));
  f.stamp = stamp;
}

// The kept file, current with the disk. Caller holds the lock.
CachedFile& Fresh(Cache& cache, const std::string& path) {
  platform::FileStamp stamp = platform::StatFile(path);
  auto [it, added] = cache.files.try_emplace(CacheKey(path));
  CachedFile& f = it->second;
  if (added) {
    f.path = path;
    Reload(f, stamp);
  } else if (!(f.stamp == stamp)) {
    Reload(f, stamp);
  }
  return f;
}

// The document for changing: a copy when a reader still holds the current one.
IniDocument& Writable(CachedFile& f) {
  if (f.doc.use_count() > 1) f.doc = std::make_shared<IniDocument>(*f.doc);
  return *f.doc;
}

bool WriteBack(CachedFile& f) {
  // A change by another writer since the last look is merged first, not overwritten.
  platform::FileStamp before = platform::StatFile(f.path);
  if (!(before == f.stamp)) Reload(f, before);
  if (!platform::WriteFileAtomic(f.path, f.doc->Serialize())) return false;
  f.stamp = platform::StatFile(f.path);
  f.pending.clear();
  return true;
}

std::optional<std::string> ReadRaw(std::string_view file, std::string_view section,
                                   std::string_view key) {
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return std::nullopt;
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  CachedFile& f = Fresh(cache, *path);
  std::optional<std::string_view> found = f.doc->Find(section, key);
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

// Runs one change on the kept file under the lock and records it as pending.
bool Change(std::string_view file, PendingOp op) {
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return false;
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  CachedFile& f = Fresh(cache, *path);
  switch (op.kind) {
    case PendingOp::Kind::kSet: {
      if (!IniDocument::SectionNameForWrite(op.section) || !IniDocument::KeyNameForWrite(op.key)) {
        return false;
      }
      if (!f.stamp.exists && f.pending.empty() && !ParentFolderExists(*path)) return false;
      std::optional<std::string_view> old = f.doc->Find(op.section, op.key);
      if (old && *old == IniDocument::ValueForWrite(op.value)) {
        // Same value: only the line's spelling could change; leave the file alone.
        return true;
      }
      Writable(f).SetValue(op.section, op.key, op.value);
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
  std::optional<std::string> path = ResolvePath(file);
  if (!path || !IniDocument::SectionNameForWrite(section) || !IniDocument::KeyNameForWrite(key)) {
    return false;
  }
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  CachedFile& f = Fresh(cache, *path);
  std::optional<std::string> next = change(f.doc->Find(section, key));
  if (!next) return false;
  if (!f.stamp.exists && f.pending.empty() && !ParentFolderExists(*path)) return false;
  std::optional<std::string_view> old = f.doc->Find(section, key);
  if (old && *old == IniDocument::ValueForWrite(*next)) return true;
  Writable(f).SetValue(section, key, *next);
  f.pending.push_back(
      PendingOp{PendingOp::Kind::kSet, std::string(section), std::string(key), std::move(*next)});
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
  std::lock_guard lock(cache.mutex);
  bool gone = platform::RemoveFile(*path) || !platform::StatFile(*path).exists;
  auto it = cache.files.find(CacheKey(*path));
  if (it == cache.files.end()) return;
  if (gone) {
    cache.files.erase(it);
  } else if (!it->second.pending.empty()) {
    // The file stays, so the writes made to it must not be lost.
    WriteBack(it->second);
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
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return std::make_shared<const IniDocument>();
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  return Fresh(cache, *path).doc;
}

void IniStore::FlushPendingWrites() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  for (auto& [key, f] : cache.files) {
    if (!f.pending.empty()) WriteBack(f);
  }
}

bool IniStore::HasPendingWrites() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  for (const auto& [key, f] : cache.files) {
    if (!f.pending.empty()) return true;
  }
  return false;
}

void IniStore::SetDataFolder(std::string folder) { DataFolderStorage() = std::move(folder); }

const std::string& IniStore::DataFolder() { return DataFolderStorage(); }

void IniStore::ResetCache() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.files.clear();
}

}  // namespace razi
