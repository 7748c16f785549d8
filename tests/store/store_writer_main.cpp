// Crash-test writer: applies WriterStep 1, 2, 3, ... to the data folder given as the first
// argument, flushing after each step and then writing one byte to stdout, until it is killed.
#include <unistd.h>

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
  StoreSink sink;
  for (int i = 1;; ++i) {
    razi::test::WriterStep(i, sink);
    razi::IniStore::FlushPendingWrites();
    if (::write(1, "x", 1) != 1) return 0;
  }
}
