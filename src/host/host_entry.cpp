#include "host/host_entry.h"

namespace razi {

#if defined(__i386__)
// On 32-bit x86 the host's entry may be stdcall (it pops its argument) or cdecl (it does not).
// The stack pointer is saved in a callee-saved register and restored after the call, so both
// conventions leave the stack as it was.
const char* CallHostEntry(std::uintptr_t address, const char* request) {
  const char* answer;
  __asm__ volatile(
      "movl %%esp, %%edi\n\t"
      "subl $12, %%esp\n\t"
      "andl $-16, %%esp\n\t"
      "movl %2, (%%esp)\n\t"
      "call *%1\n\t"
      "movl %%edi, %%esp\n\t"
      : "=a"(answer)
      : "r"(address), "r"(request)
      : "edi", "ecx", "edx", "memory", "cc");
  return answer;
}
#else
const char* CallHostEntry(std::uintptr_t address, const char* request) {
  using Entry = const char* (*)(const char*);
  return reinterpret_cast<Entry>(address)(request);
}
#endif

}  // namespace razi
