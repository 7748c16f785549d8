// Crash-test writer. `razi_store_writer DIR` applies WriterStep 1, 2, 3, ... to the data folder
// DIR, committing after each step (one journal record) and then writing one byte to stdout,
// until it is killed; the store's settings in DIR decide how often files are checkpointed.
// `razi_store_writer DIR recover` only opens the store on DIR (which replays a journal left
// behind), writes every file back and exits.
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/plugin.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "writer_steps.h"

namespace {
struct StoreSink {
  void Set(const char* f, const std::string& s, const std::string& k, const std::string& v) {
    razi::IniStore::WriteValue(f, s, k, v);
  }
  void RemoveKey(const char* f, const std::string& s, const std::string& k) {
    razi::IniStore::DeleteKey(f, s, k);
  }
  void RemoveSection(const char* f, const std::string& s) { razi::IniStore::DeleteSection(f, s); }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  razi::SetDataDir(razi::platform::Utf8ToGbk(argv[1]) + razi::platform::kPathSeparator);
  if (argc > 2 && std::strcmp(argv[2], "recover") == 0) {
    razi::IniStore::FlushPendingWrites();
    return 0;
  }
  razi::IniStore::StartBackground();
  StoreSink sink;
  for (int i = 1;; ++i) {
    razi::test::WriterStep(i, sink);
    razi::IniStore::Commit();
    if (::write(1, "x", 1) != 1) return 0;
  }
}
