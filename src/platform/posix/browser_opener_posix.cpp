// The browser opener on POSIX: xdg-open.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/local_http_server.h"

extern char** environ;

namespace razi::platform {

bool OpenInBrowser(const std::string& url) {
  // A shell starts xdg-open in the background and ends at once, so it is waited for here and
  // no thread of the library is left waiting for the browser (some xdg-open fallbacks last as
  // long as the browser, and the library may be unloaded before). The address reaches the shell
  // in its environment, which only its own user can read, never as part of the command.
  std::string shell = "/bin/sh", option = "-c", name = "sh";
  std::string command =
      "command -v xdg-open >/dev/null 2>&1 || exit 127; xdg-open \"$RAZI_OPEN_ADDRESS\" &";
  char* argv[] = {shell.data(), option.data(), command.data(), name.data(), nullptr};
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string_view(*entry).rfind("RAZI_OPEN_ADDRESS=", 0) != 0)
      variables.emplace_back(*entry);
  variables.push_back("RAZI_OPEN_ADDRESS=" + url);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace razi::platform
