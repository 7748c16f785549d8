// Loads the plugin library and resolves its eleven exports by their GBK names.
#pragma once

#include <string>

namespace razi::sim {

#if defined(_WIN32) && defined(__i386__)
#define RAZI_SIM_CALL __attribute__((stdcall))
#else
#define RAZI_SIM_CALL
#endif

using Text = const char*;
struct PluginExports {
  Text(RAZI_SIM_CALL* initialize)(Text) = nullptr;
  int(RAZI_SIM_CALL* enable)(Text) = nullptr;
  int(RAZI_SIM_CALL* disable)(Text) = nullptr;
  int(RAZI_SIM_CALL* unload)(Text) = nullptr;
  int(RAZI_SIM_CALL* settings)(Text) = nullptr;
  int(RAZI_SIM_CALL* group_message)(Text, Text, Text, Text, Text) = nullptr;
  int(RAZI_SIM_CALL* private_message)(Text, Text, Text, Text) = nullptr;
  int(RAZI_SIM_CALL* normal_event)(Text, Text, Text, Text, Text, Text) = nullptr;
  int(RAZI_SIM_CALL* channel_message)(Text, Text, Text, Text, Text, Text) = nullptr;
  int(RAZI_SIM_CALL* channel_direct)(Text, Text, Text, Text, Text, Text) = nullptr;
  int(RAZI_SIM_CALL* channel_event)(Text, Text, Text, Text, Text, Text, Text) = nullptr;
};

class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library (a UTF-8 path) and resolves every export; false with a message otherwise.
  // An empty path resolves the exports of the running program itself.
  bool Load(const std::string& path, std::string* error);
  const PluginExports& Exports() const { return exports_; }

 private:
  void* Resolve(const char* name, std::string* missing);
  void* handle_ = nullptr;
  PluginExports exports_;
};

}  // namespace razi::sim
