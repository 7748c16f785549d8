// A writer killed at arbitrary points never leaves a torn file: every file on disk is exactly
// the state after some step.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "store/ini_document.h"
#include "common/number.h"
#include "store/usage_stats.h"
#include "support/temp_dir.h"
#include "writer_steps.h"

namespace razi::test {
namespace {

struct ModelSink {
  std::map<std::string, IniDocument> docs;
  void Set(const char* f, const std::string& s, const std::string& k, const std::string& v) {
    docs[f].SetValue(s, k, v);
  }
  void RemoveKey(const char* f, const std::string& s, const std::string& k) {
    docs[f].RemoveKey(s, k);
  }
  void RemoveSection(const char* f, const std::string& s) { docs[f].RemoveSection(s); }
};

// Starts the writer on `dir` and returns its pid and the read end of its stdout.
std::pair<pid_t, int> StartWriter(const std::filesystem::path& dir) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(RAZI_STORE_WRITER_PATH, RAZI_STORE_WRITER_PATH, dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

TEST(CrashSafetyTest, KilledWriterLeavesWholeFiles) {
  std::mt19937 rng(20240921);
  for (int round = 0; round < 12; ++round) {
    TempDir dir;
    const int wait_for = 1 + static_cast<int>(rng() % 60);
    auto [pid, out] = StartWriter(dir.Path());
    ASSERT_GT(pid, 0);
    int progress = 0;
    char buf[1];
    while (progress < wait_for && read(out, buf, 1) == 1) ++progress;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out);
    ASSERT_EQ(progress, wait_for) << "the writer stopped early";

    for (const char* file : kWriterFiles) {
      SCOPED_TRACE(std::string(file) + " round " + std::to_string(round));
      std::string bytes = ReadFileBytes(dir.Path() / file);
      // Steps up to `progress` were flushed before their progress byte.
      std::optional<std::int64_t> step =
          ParseLeadingInteger(IniDocument::Parse(bytes).Value("S", "step", ""));
      ASSERT_TRUE(step.has_value());
      ASSERT_GE(*step, progress);
      ModelSink model;
      for (int i = 1; i <= *step; ++i) WriterStep(i, model);
      EXPECT_EQ(bytes, model.docs[file].Serialize()) << "step " << *step;
    }
  }
}

}  // namespace
}  // namespace razi::test
