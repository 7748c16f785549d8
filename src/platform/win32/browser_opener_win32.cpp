// The browser opener on Windows: ShellExecute.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "platform/local_http_server.h"

namespace razi::platform {

bool OpenInBrowser(const std::string& url) {
  const std::wstring wide(url.begin(), url.end());  // the panel's address is ASCII
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace razi::platform
