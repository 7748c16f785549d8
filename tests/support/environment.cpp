/*
 * Sets and clears environment variables from UTF-8 text. On Windows it goes through the wide C
 * runtime functions after converting to UTF-16. On POSIX it calls setenv and unsetenv directly.
 */
#include "support/environment.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace razi::test {

#if defined(_WIN32)
namespace {
// Two passes: the first call measures the UTF-16 length and the second fills the buffer. Empty
// input returns early because a zero-length conversion reports failure.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}
}  // namespace

void SetEnv(const std::string& name, const std::string& utf8_value) {
  _wputenv_s(Wide(name).c_str(), Wide(utf8_value).c_str());
}

// Setting an empty value through _wputenv_s removes the variable.
void UnsetEnv(const std::string& name) { _wputenv_s(Wide(name).c_str(), L""); }

// Only Wine's ntdll exports wine_get_version, so finding that export tells Wine apart from
// Windows.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#else
void SetEnv(const std::string& name, const std::string& utf8_value) {
  // The final 1 overwrites any value that is already set.
  setenv(name.c_str(), utf8_value.c_str(), 1);
}

void UnsetEnv(const std::string& name) { unsetenv(name.c_str()); }

bool RunningUnderWine() { return false; }
#endif

void SetEnv(const std::string& name, const std::filesystem::path& path) {
  SetEnv(name, Utf8Path(path));
}

// u8string holds char8_t, so the bytes are copied one by one into a plain std::string.
std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace razi::test
