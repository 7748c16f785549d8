// The smallest multi-threaded Windows program: two threads, one from CreateThread and one
// std::thread, each doing a little work, and the main thread waiting for both. With "leave" a
// third thread is still blocked when the process ends; with "single" the main thread does the
// same work alone. It tells whether a Wine (or an emulator under it) runs threads reliably,
// apart from anything razi.dll does.
//
//   wine razi-wine-threads-probe.exe [leave|single]     prints "ok ..." and exits 0
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

unsigned Work(unsigned seed) {
  unsigned value = seed;
  for (int i = 0; i < 200000; ++i) value = value * 1664525u + 1013904223u;
  return value;
}

struct Job {
  unsigned seed;
  unsigned result;
};

DWORD WINAPI NativeThread(LPVOID arg) {
  Job* job = static_cast<Job*>(arg);
  job->result = Work(job->seed);
  Sleep(20);
  return 0;
}

DWORD WINAPI Sleeper(LPVOID) {
  Sleep(INFINITE);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool leave = argc > 1 && std::strcmp(argv[1], "leave") == 0;
  if (argc > 1 && std::strcmp(argv[1], "single") == 0) {
    const unsigned a = Work(1), b = Work(2);
    std::printf("ok %08x %08x\n", a, b);
    return 0;
  }
  Job native{1, 0};
  HANDLE handle = CreateThread(nullptr, 0, NativeThread, &native, 0, nullptr);
  if (handle == nullptr) return 2;
  unsigned portable = 0;
  std::thread other([&portable] {
    portable = Work(2);
    Sleep(20);
  });
  if (leave) CloseHandle(CreateThread(nullptr, 0, Sleeper, nullptr, 0, nullptr));
  if (WaitForSingleObject(handle, 60000) != WAIT_OBJECT_0) return 3;
  CloseHandle(handle);
  other.join();
  const bool ok = native.result == Work(1) && portable == Work(2);
  std::printf("%s %08x %08x\n", ok ? "ok" : "WRONG", native.result, portable);
  return ok ? 0 : 1;
}
