// A writer killed at arbitrary points, then a fresh process that recovers its data folder: every
// step whose commit returned is in the files, both files are at the same step (a step's changes
// are one journal record), nothing else is there, and no file is torn.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "common/number.h"
#include "platform/platform.h"
#include "store/ini_document.h"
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
std::pair<pid_t, int> StartWriter(const std::filesystem::path& dir, const char* mode) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(RAZI_STORE_WRITER_PATH, RAZI_STORE_WRITER_PATH, dir.c_str(), mode,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CrashSafetyTest, KilledWriterLosesNoCommittedStepAndLeavesWholeFiles) {
  std::mt19937 rng(20240921);
  // How long files stay changed before the writer's checkpoint thread writes them, by round:
  // every commit, very soon (kills land inside checkpoints), later (kills leave long journals).
  const char* const delays[] = {"0", "1", "3", "1000"};
  for (int round = 0; round < 200; ++round) {
    TempDir dir;
    const std::string delay = delays[round % 4];
    WriteFileBytes(dir.Path() / platform::GbkToUtf8("机器设置.ini"),
                   "[存储设置]\r\n写回延迟毫秒=" + delay + "\r\n");
    const int wait_for = 1 + static_cast<int>(rng() % 25);
    auto [pid, out] = StartWriter(dir.Path(), "write");
    ASSERT_GT(pid, 0);
    int progress = 0;
    char buf[1];
    while (progress < wait_for && read(out, buf, 1) == 1) ++progress;
    kill(pid, SIGKILL);
    WaitFor(pid);
    close(out);
    ASSERT_EQ(progress, wait_for) << "the writer stopped early";

    auto [recovery, recovery_out] = StartWriter(dir.Path(), "recover");
    ASSERT_GT(recovery, 0);
    int status = WaitFor(recovery);
    close(recovery_out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    SCOPED_TRACE("round " + std::to_string(round) + ", delay " + delay + ", acknowledged " +
                 std::to_string(progress));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / platform::GbkToUtf8("写入日志.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / platform::GbkToUtf8("写入日志.dat.old")));
    std::optional<std::int64_t> common_step;
    for (const char* file : kWriterFiles) {
      SCOPED_TRACE(file);
      std::string bytes = ReadFileBytes(dir.Path() / file);
      std::optional<std::int64_t> step =
          ParseLeadingInteger(IniDocument::Parse(bytes).Value("S", "step", ""));
      ASSERT_TRUE(step.has_value());
      // The writer runs ahead of the bytes read so far: later steps may be there too.
      ASSERT_GE(*step, progress);
      if (common_step) {
        EXPECT_EQ(*step, *common_step) << "a step's changes were split";
      }
      common_step = step;
      ModelSink model;
      for (int i = 1; i <= *step; ++i) WriterStep(i, model);
      EXPECT_EQ(bytes, model.docs[file].Serialize()) << "step " << *step;
    }
  }
}

}  // namespace
}  // namespace razi::test
