// razi-host: run the bot locally on the substitute host.
//
//   razi-host [--run-dir DIR] [--plugin LIBRARY]                  interactive console chat
//   razi-host --run-dir DIR --script FILE [--plugin LIBRARY]      scripted session, JSON out
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "render.h"
#include "sim_host.h"
#include "start_hints.h"

namespace {

using razi::platform::GbkToUtf8;
using razi::platform::Utf8ToGbk;
using razi::sim::Paint;
using razi::sim::Readable;
using razi::sim::Request;
using razi::sim::SimHost;
using razi::sim::Unescape;

constexpr const char* kUsage =
    "usage: razi-host [--run-dir DIR] [--plugin LIBRARY] [--script FILE]\n"
    "  without --script: interactive chat; type :help for the commands\n"
    "  with --script: runs the script and prints one JSON line per host request\n";

// Looks for the plugin beside the executable, using the directory part of argv[0].
// "build/razi-host" gives "build/librazi.so" (razi.dll on Windows), while a bare "razi-host" gives
// "./librazi.so", the current directory.
std::string DefaultPluginPath(const char* argv0) {
  std::string self = argv0;
  auto slash = self.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
#if defined(_WIN32)
  return dir + "\\razi.dll";
#else
  return dir + "/librazi.so";
#endif
}

void SetRunDir(const std::string& dir) {
#if defined(_WIN32)
  _putenv_s("RAZI_RUN_DIR", dir.c_str());
#else
  // Overwrites any existing value; main calls this before loading the plugin, so the value is
  // already in the environment when the plugin starts.
  setenv("RAZI_RUN_DIR", dir.c_str(), 1);
#endif
}

// Splits off the first space-separated word.
std::string TakeWord(std::string& rest) {
  // "group 10001 hi there" yields "group" and leaves "10001 hi there". With no space, the whole
  // text is the word and rest becomes empty; a doubled space yields an empty word.
  auto space = rest.find(' ');
  std::string word = rest.substr(0, space);
  rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
  return word;
}

nlohmann::ordered_json Utf8(const std::string& gbk) { return GbkToUtf8(gbk); }

std::string Dump(const nlohmann::ordered_json& value) {
  // The replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The commands both modes share: the host's answers and the settings. False for any other verb.
bool HostCommand(SimHost& host, const std::string& verb, const std::string& rest) {
  if (verb == "answer") {
    // Answer texts are unescaped and then converted to GBK, so \n typed in a script becomes a line
    // break in the answer the plugin receives.
    host.SetSendAnswer(Utf8ToGbk(Unescape(rest)));
  } else if (verb == "nickname") {
    // Sets the standing answer for every later request with code 40, the code this command
    // scripts.
    host.SetAnswer(40, Utf8ToGbk(Unescape(rest)));
  } else if (verb == "settings") {
    host.OpenSettings();
  } else {
    return false;
  }
  return true;
}

// ---- Scripted mode ------------------------------------------------------------------------

void PrintJsonRequest(const Request& request, void*) {
  // Each request becomes one JSON line: its whole text and its separator-split fields (the code
  // first), all converted to UTF-8.
  nlohmann::ordered_json fields = nlohmann::ordered_json::array();
  for (const std::string& field : request.fields) fields.push_back(Utf8(field));
  nlohmann::ordered_json line = {{"request", Utf8(request.text)}, {"fields", fields}};
  std::cout << Dump(line) << '\n';
}

// Ends the session as a host closes: the plugin is disabled (when it is enabled) and unloaded, so
// its data files hold every change when razi-host returns.
void CloseHost(SimHost& host, bool enabled) {
  if (enabled) host.Disable();
  host.Unload();
  std::cout.flush();
}

int RunScript(SimHost& host, std::istream& script) {
  // The observer is installed before Initialize, so requests the plugin makes while initializing
  // are printed before the init line.
  host.SetObserver(&PrintJsonRequest, nullptr);
  std::cout << Dump(nlohmann::ordered_json{{"init", Utf8(host.Initialize())}}) << '\n';
  host.Enable();
  bool enabled = true;
  std::string line;
  int line_number = 0;
  while (std::getline(script, line)) {
    ++line_number;
    // Strips the CR of CRLF lines, since the file is read in binary mode; empty lines and lines
    // starting with # are skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string rest = line;
    std::string verb = TakeWord(rest);
    if (verb == "group") {
      std::string group = TakeWord(rest);
      std::string sender = TakeWord(rest);
      // The group and sender are single words; the rest of the line, unescaped, is the message
      // text.
      host.GroupMessage(Utf8ToGbk(group), Utf8ToGbk(sender), Utf8ToGbk(Unescape(rest)));
    } else if (verb == "private") {
      std::string sender = TakeWord(rest);
      host.PrivateMessage(Utf8ToGbk(sender), Utf8ToGbk(Unescape(rest)));
    } else if (verb == "event") {
      std::string type = TakeWord(rest);
      // Unlike message texts, the event target is passed without unescaping.
      host.NormalEvent(Utf8ToGbk(type), Utf8ToGbk(rest));
    } else if (HostCommand(host, verb, rest)) {
    } else if (verb == "disable") {
      host.Disable();
      // Tracks the last enable or disable, so CloseHost disables only a plugin that is still
      // enabled.
      enabled = false;
    } else if (verb == "enable") {
      host.Enable();
      enabled = true;
    } else {
      std::cerr << "razi-host: script line " << line_number << ": unknown command \"" << verb
                << "\"\n";
      // An unknown command exits with code 2, but only after the plugin is closed.
      CloseHost(host, enabled);
      return 2;
    }
    // Flushed after each command, so its output is written before the next line is read.
    std::cout.flush();
  }
  CloseHost(host, enabled);
  return 0;
}

// ---- Interactive mode ---------------------------------------------------------------------

struct Console {
  // Default group and member ids, used until :group or :member changes them.
  std::string group = "10001";
  std::string member = "20001";
  bool show_log = true;
  bool colour = false;  // escape codes only on a terminal without NO_COLOR
};

bool StandardOutputIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

void PrintReadable(const Request& request, void* data) {
  const Console& console = *static_cast<const Console*>(data);
  auto paint = [&](std::string_view code) { return Paint(console.colour, code); };
  const auto& f = request.fields;
  // Missing fields read as empty, so a short request prints blanks instead of indexing past the
  // vector.
  auto field = [&](std::size_t i) { return i < f.size() ? Readable(f[i]) : std::string(); };
  switch (request.code) {
    // Code 1 prints field 2 as a dimmed log line, hidden after :log off.
    case 1:
      if (console.show_log)
        std::cout << paint("\033[2m") << "[log] " << field(2) << paint("\033[0m") << '\n';
      return;
    case 34:
    case 52: {
      std::string where = request.code == 34 ? "group " : "private ";
      std::cout << paint("\033[1;36m") << "[bot -> " << where << field(2) << "]" << paint("\033[0m")
                << '\n'
                << field(3) << '\n';
      // The picture line appears only when field 4 is non-empty.
      if (!field(4).empty()) std::cout << "[picture] " << field(4) << '\n';
      return;
    }
    // Code 36 is labelled voice, and codes 35 and 53 video; field 2 names the target.
    case 35:
    case 36:
    case 53:
      std::cout << paint("\033[1;36m") << "[bot -> " << field(2) << "] "
                << (request.code == 36 ? "[voice] " : "[video] ") << field(3) << paint("\033[0m")
                << '\n';
      return;
    default: {
      std::cout << paint("\033[33m") << "[request " << request.code << "]" << paint("\033[0m");
      for (std::size_t i = 1; i < f.size(); ++i) std::cout << " | " << field(i);
      std::cout << '\n';
    }
  }
}

void PrintHelp() {
  std::cout << "Type a line to send it as a group message from the current member.\n"
               "  :member ID        switch the sending member\n"
               "  :group ID         switch the group\n"
               "  :private TEXT     send TEXT as a private message from the current member\n"
               "  :event TYPE [ID]  a normal event (GROUP_ADD_ROBOT, GROUP_DEL_ROBOT,\n"
               "                    FRIEND_ADD, FRIEND_DEL); ID defaults to the group or member\n"
               "  :answer TEXT      the host's answer to later send requests (empty: success)\n"
               "  :nickname TEXT    the host's answer to nickname requests\n"
               "  :log on|off       show or hide the plugin's log lines\n"
               "  :settings         open the settings panel (its address is printed here)\n"
               "  :quit             leave\n";
}

int RunInteractive(SimHost& host) {
  Console console;
  console.colour = razi::sim::ConsoleColour(StandardOutputIsTerminal(), std::getenv("NO_COLOR"));
  host.SetObserver(&PrintReadable, &console);
  // As in script mode, the observer is set first, so requests made during initialization print
  // before the plugin line.
  std::cout << "plugin: " << Readable(host.Initialize()) << '\n';
  host.Enable();
  PrintHelp();
  std::cout << GbkToUtf8(razi::sim::StartHints());
  std::string line;
  for (;;) {
    // The prompt is flushed explicitly because no newline follows it.
    std::cout << Paint(console.colour, "\033[1m") << "[group " << console.group << " | member "
              << console.member << "]>" << Paint(console.colour, "\033[0m") << ' ' << std::flush;
    // End of input leaves the loop like :quit does, so the plugin is still disabled and unloaded.
    if (!std::getline(std::cin, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // A line that does not start with a colon goes to the bot as a group message, as typed,
    // without unescaping.
    if (line[0] != ':') {
      host.GroupMessage(Utf8ToGbk(console.group), Utf8ToGbk(console.member), Utf8ToGbk(line));
      continue;
    }
    std::string rest = line.substr(1);
    std::string verb = TakeWord(rest);
    if (verb == "quit" || verb == "q" || verb == "exit") break;
    if (verb == "help") {
      PrintHelp();
    } else if (verb == "member" && !rest.empty()) {
      console.member = rest;
    } else if (verb == "group" && !rest.empty()) {
      console.group = rest;
    } else if (verb == "private") {
      host.PrivateMessage(Utf8ToGbk(console.member), Utf8ToGbk(rest));
    } else if (verb == "event" && !rest.empty()) {
      std::string type = TakeWord(rest);
      // rfind("GROUP", 0) == 0 tests for a prefix. ":event GROUP_ADD_ROBOT" targets the current
      // group 10001 and ":event FRIEND_ADD" the member 20001, unless an id is given.
      std::string id = !rest.empty()                 ? rest
                       : type.rfind("GROUP", 0) == 0 ? console.group
                                                     : console.member;
      host.NormalEvent(Utf8ToGbk(type), Utf8ToGbk(id));
    } else if (HostCommand(host, verb, rest)) {
    } else if (verb == "log") {
      // Any value other than off, including none, turns the log on.
      console.show_log = rest != "off";
    } else {
      std::cout << "unknown command; :help lists them\n";
    }
  }
  // No interactive command disables the plugin, so it is still enabled here.
  CloseHost(host, true);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string run_dir;
  std::string plugin = DefaultPluginPath(argv[0]);
  std::string script;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "razi-host: " << arg << " needs a value\n" << kUsage;
        // A missing option value exits at once with code 2, as an unknown option does.
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--run-dir") {
      run_dir = value();
    } else if (arg == "--plugin") {
      plugin = value();
    } else if (arg == "--script") {
      script = value();
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "razi-host: unknown option " << arg << '\n' << kUsage;
      return 2;
    }
  }
  // Set only when given; otherwise any RAZI_RUN_DIR already in the environment stands.
  if (!run_dir.empty()) SetRunDir(run_dir);
  // The settings panel's address goes to this console (standard error) instead of a browser.
  if (std::getenv("RAZI_PANEL_BROWSER") == nullptr) {
#if defined(_WIN32)
    // An existing RAZI_PANEL_BROWSER value is kept; only an unset one defaults to print.
    _putenv_s("RAZI_PANEL_BROWSER", "print");
#else
    setenv("RAZI_PANEL_BROWSER", "print", 1);
#endif
  }

  SimHost host;
  std::string error;
  // A load failure, including any missing export, exits with code 1 before any event is sent.
  if (!host.Load(plugin, &error)) {
    std::cerr << "razi-host: " << error << '\n';
    return 1;
  }
  if (script.empty()) return RunInteractive(host);
  if (script == "-") return RunScript(host, std::cin);
  // Binary mode keeps the CRs, which RunScript strips itself.
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::cerr << "razi-host: cannot read script " << script << '\n';
    return 1;
  }
  return RunScript(host, in);
}
