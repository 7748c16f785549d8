// A writer killed at arbitrary points, then a fresh process that recovers its data folder: every
// step whose commit returned is in the files, both files are at the same step (a step's changes
// are one journal record), nothing else is there, and no file is torn. On POSIX the writer is
// killed with SIGKILL, on Windows with TerminateProcess.
#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// The writer program (razi_store_writer) running on a data folder, its standard output read
// here byte by byte.
class WriterProcess {
 public:
#if defined(_WIN32)
  WriterProcess(const std::filesystem::path& dir, const char* mode) {
    std::wstring exe(32768, L'\0');
    exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    const std::filesystem::path writer =
        std::filesystem::path(exe).parent_path() / "razi_store_writer.exe";
    std::wstring command = L"\"" + writer.wstring() + L"\" \"" + dir.wstring() + L"\" " +
                           std::filesystem::path(mode).wstring();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE write_end = nullptr;
    if (!CreatePipe(&out_, &write_end, &inherit, 0)) {
      why_ = "CreatePipe error " + std::to_string(GetLastError());
      return;
    }
    SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(writer.wstring().c_str(), command.data(), nullptr, nullptr, TRUE,
                       DETACHED_PROCESS, nullptr, nullptr, &startup, &info)) {
      process_ = info.hProcess;
      CloseHandle(info.hThread);
    } else {
      why_ = "CreateProcess error " + std::to_string(GetLastError());
    }
    CloseHandle(write_end);
  }
  ~WriterProcess() {
    if (process_ != nullptr) {
      Kill();
      Wait();
      CloseHandle(process_);
    }
    if (out_ != nullptr) CloseHandle(out_);
  }
  bool Started() const { return process_ != nullptr; }
  std::string Why() const { return why_; }
  bool ReadByte() {
    char byte;
    DWORD got = 0;
    return ReadFile(out_, &byte, 1, &got, nullptr) && got == 1;
  }
  void Kill() { TerminateProcess(process_, 137); }
  // The exit code; -1 when killed.
  int Wait() {
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code == 137 ? -1 : static_cast<int>(code);
  }

 private:
  HANDLE process_ = nullptr;
  HANDLE out_ = nullptr;
  std::string why_;
#else
  WriterProcess(const std::filesystem::path& dir, const char* mode) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(RAZI_STORE_WRITER_PATH, RAZI_STORE_WRITER_PATH, dir.c_str(), mode,
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~WriterProcess() {
    if (pid_ > 0 && !waited_) {
      Kill();
      Wait();
    }
    if (out_ >= 0) close(out_);
  }
  bool Started() const { return pid_ > 0; }
  std::string Why() const { return "fork failed"; }
  bool ReadByte() {
    char byte;
    return read(out_, &byte, 1) == 1;
  }
  void Kill() { kill(pid_, SIGKILL); }
  // The exit code; -1 when killed.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
#endif
};

// Two process starts a round; under Wine each costs more than a fork.
#if defined(_WIN32)
constexpr int kRounds = 100;
#else
constexpr int kRounds = 200;
#endif

TEST(CrashSafetyTest, KilledWriterLosesNoCommittedStepAndLeavesWholeFiles) {
  std::mt19937 rng(20240921);
  // How long files stay changed before the writer's checkpoint thread writes them, by round:
  // every commit, very soon (kills land inside checkpoints), later (kills leave long journals).
  const char* const delays[] = {"0", "1", "3", "1000"};
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    const std::string delay = delays[round % 4];
    WriteFileBytes(dir.Path() / PathFromGbk("机器设置.ini"),
                   "[存储设置]\r\n写回延迟毫秒=" + delay + "\r\n");
    const int wait_for = 1 + static_cast<int>(rng() % 25);
    int progress = 0;
    {
      WriterProcess writer(dir.Path(), "write");
      ASSERT_TRUE(writer.Started()) << writer.Why();
      while (progress < wait_for && writer.ReadByte()) ++progress;
      writer.Kill();
      writer.Wait();
    }
    ASSERT_EQ(progress, wait_for) << "the writer stopped early";

    WriterProcess recovery(dir.Path(), "recover");
    ASSERT_TRUE(recovery.Started()) << recovery.Why();
    ASSERT_EQ(recovery.Wait(), 0);

    SCOPED_TRACE("round " + std::to_string(round) + ", delay " + delay + ", acknowledged " +
                 std::to_string(progress));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / PathFromGbk("写入日志.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / PathFromGbk("写入日志.dat.old")));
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
