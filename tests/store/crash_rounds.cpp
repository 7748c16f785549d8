/*
 * Runs one crash round and reports what went wrong as text. It writes the store's settings file
 * with a write-back delay chosen by the round, then forks the writer in "write" mode and counts
 * one stdout byte per acknowledged step. After the drawn count it kills the writer with SIGKILL
 * and runs the same program in "recover" mode. CheckRecovered then replays WriterStep into
 * ModelSink up to each file's recorded step and compares the bytes. The first failure becomes
 * CrashRound::fault; empty text means the round is sound.
 */
#include "crash_rounds.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>

#include "common/number.h"
#include "platform/platform.h"
#include "store/ini_document.h"
#include "support/temp_dir.h"
#include "writer_steps.h"

namespace razi::test {
namespace {

// Takes the calls WriterStep makes and applies them to one in-memory IniDocument per file name,
// created on first use by the map, so replaying steps 1 to n gives the bytes step n must leave.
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
std::pair<pid_t, int> StartWriter(const std::string& writer_path, const std::filesystem::path& dir,
                                  const char* mode) {
  int fds[2];
  // The pipe is made before fork so the child inherits its write end.
  if (pipe(fds) != 0) return {-1, -1};
  pid_t pid = fork();
  if (pid == 0) {
    // The pipe's write end becomes the child's stdout, so every acknowledgement byte the writer
    // prints reaches the parent.
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(writer_path.c_str(), writer_path.c_str(), dir.c_str(), mode, static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the stdio buffers and exit handlers copied from
    // the parent.
    _exit(127);
  }
  // Without this close, read would never see end of file after the child dies and would block.
  close(fds[1]);
  if (pid < 0) close(fds[0]);
  return {pid, fds[0]};
}

int WaitFor(pid_t pid) {
  int status = 0;
  // Reaps the child so no zombie is left; the status stays 0 if waitpid fails.
  waitpid(pid, &status, 0);
  return status;
}

// The fault of the recovered folder, or empty text.
std::string CheckRecovered(const std::filesystem::path& dir, int acknowledged) {
  if (std::filesystem::exists(dir / platform::GbkToUtf8("写入日志.dat")))
    return "the journal is left";
  if (std::filesystem::exists(dir / platform::GbkToUtf8("写入日志.dat.old")))
    return "the old journal is left";
  std::optional<std::int64_t> common_step;
  for (const char* file : kWriterFiles) {
    const std::string bytes = ReadFileBytes(dir / file);
    const std::optional<std::int64_t> step =
        ParseLeadingInteger(IniDocument::Parse(bytes).Value("S", "step", ""));
    if (!step) return std::string(file) + ": no step";
    // The writer runs ahead of the bytes read so far: later steps may be there too.
    if (*step < acknowledged)
      return std::string(file) + ": step " + std::to_string(*step) + " lost committed steps";
    // Both files must agree, because one step's changes are a single journal record.
    if (common_step && *step != *common_step) return "a step's changes were split";
    common_step = step;
    ModelSink model;
    // A file at step 7, for example, is compared with steps 1 through 7 replayed.
    for (int i = 1; i <= *step; ++i) WriterStep(i, model);
    // Comparing whole bytes catches torn files and anything extra, not just the step key.
    if (bytes != model.docs[file].Serialize())
      return std::string(file) + ": not the files of step " + std::to_string(*step);
  }
  return {};
}

}  // namespace

CrashRound RunCrashRound(const std::string& writer_path, int round, std::uint32_t draw) {
  // Round 5, for example, takes 5 % 4 = 1 and so uses the "1" ms delay.
  static const char* const kDelays[] = {"0", "1", "3", "1000"};
  CrashRound result;
  result.round = round;
  result.delay = kDelays[round % 4];
  TempDir dir;
  WriteFileBytes(dir.Path() / platform::GbkToUtf8("机器设置.ini"),
                 "[存储设置]\r\n写回延迟毫秒=" + result.delay + "\r\n");
  // draw % 25 is 0 to 24, so the kill comes after 1 to 25 steps; a draw of 53 gives 4.
  const int wait_for = 1 + static_cast<int>(draw % 25);
  auto [pid, out] = StartWriter(writer_path, dir.Path(), "write");
  if (pid <= 0) {
    result.fault = "the writer did not start";
    return result;
  }
  char buf[1];
  while (result.acknowledged < wait_for && read(out, buf, 1) == 1) ++result.acknowledged;
  kill(pid, SIGKILL);
  WaitFor(pid);
  close(out);
  // Fewer bytes than wanted means the writer closed its output before reaching the kill point.
  if (result.acknowledged != wait_for) {
    result.fault = "the writer stopped early";
    return result;
  }
  auto [recovery, recovery_out] = StartWriter(writer_path, dir.Path(), "recover");
  if (recovery <= 0) {
    result.fault = "the recovery did not start";
    return result;
  }
  const int status = WaitFor(recovery);
  close(recovery_out);
  // A signal or any non-zero exit counts as a failed recovery.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.fault = "the recovery failed";
    return result;
  }
  result.fault = CheckRecovered(dir.Path(), result.acknowledged);
  return result;
}

}  // namespace razi::test
