// The browser opener on Linux: xdg-open gets the panel's address as one argument, and nothing of
// the library stays behind waiting for the browser.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/local_http_server.h"
#include "support/temp_dir.h"

namespace razi::test {
namespace {

namespace fs = std::filesystem;

int ThreadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Runs the test with PATH set to `folder` only, and puts the old one back.
class PathOnly {
 public:
  explicit PathOnly(const fs::path& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", folder.c_str(), 1);
  }
  ~PathOnly() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// A browser that stays open: the fake xdg-open notes its address and process, then waits.
TEST(BrowserOpenerTest, PassesTheAddressAsIsAndReturnsWhileTheBrowserStaysOpen) {
  TempDir dir;
  const fs::path fake = dir.Path() / "xdg-open";
  WriteFileBytes(fake, "#!/bin/sh\necho $$ > '" + (dir.Path() / "pid").string() +
                           "'\nprintf '%s' \"$1\" > '" + (dir.Path() / "url.tmp").string() +
                           "'\n/bin/mv '" + (dir.Path() / "url.tmp").string() + "' '" +
                           (dir.Path() / "url").string() +
                           "'\nexec /bin/sleep 60 </dev/null >/dev/null 2>&1\n");
  fs::permissions(fake, fs::perms::owner_all);
  // Shell syntax in the address must reach the browser unchanged and run nothing.
  const std::string url = "http://127.0.0.1:1/?token=ab&x=$(touch " +
                          (dir.Path() / "ran").string() + ")';`id`\"";

  const int threads = ThreadCount();
  bool opened = false;
  {
    PathOnly path(dir.Path());
    opened = platform::OpenInBrowser(url);
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(ThreadCount(), threads);

  const std::time_t deadline = std::time(nullptr) + 20;
  while (!fs::exists(dir.Path() / "url") && std::time(nullptr) < deadline)
    std::this_thread::yield();
  EXPECT_EQ(ReadFileBytes(dir.Path() / "url"), url);
  EXPECT_FALSE(fs::exists(dir.Path() / "ran"));
  const std::string pid = ReadFileBytes(dir.Path() / "pid");
  if (!pid.empty()) kill(std::atoi(pid.c_str()), SIGKILL);
}

TEST(BrowserOpenerTest, FailsWithoutXdgOpen) {
  TempDir dir;
  PathOnly path(dir.Path());
  EXPECT_FALSE(platform::OpenInBrowser("http://127.0.0.1:1/"));
}

}  // namespace
}  // namespace razi::test
