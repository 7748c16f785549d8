#include "plugin_library.h"

#include <cstdint>

#include "host/export_names.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace razi::sim {

namespace {
template <typename Fn>
void Assign(Fn& slot, void* address) {
  slot = reinterpret_cast<Fn>(reinterpret_cast<std::uintptr_t>(address));
}
}  // namespace

PluginLibrary::~PluginLibrary() {
  // The library stays loaded for the life of the process, as a host keeps its plugins; unloading
  // it here would run its static destructors while other code may still hold its texts.
}

void* PluginLibrary::Resolve(const char* name, std::string* missing) {
#if defined(_WIN32)
  void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  void* address = dlsym(handle_, name);
#endif
  if (address == nullptr) {
    if (!missing->empty()) *missing += ", ";
    *missing += name;
  }
  return address;
}

bool PluginLibrary::Load(const std::string& path, std::string* error) {
#if defined(_WIN32)
  int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
  // An empty path names the running program itself (its own exports).
  handle_ = path.empty() ? GetModuleHandleW(nullptr) : LoadLibraryW(wide.c_str());
  if (handle_ == nullptr) {
    *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
#else
  // An empty path names the running program itself (its own exports).
  handle_ = path.empty() ? dlopen(nullptr, RTLD_NOW) : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return false;
  }
#endif
  std::string missing;
  Assign(exports_.initialize, Resolve(RAZI_EXPORT_INIT, &missing));
  Assign(exports_.enable, Resolve(RAZI_EXPORT_ENABLE, &missing));
  Assign(exports_.disable, Resolve(RAZI_EXPORT_DISABLE, &missing));
  Assign(exports_.unload, Resolve(RAZI_EXPORT_UNLOAD, &missing));
  Assign(exports_.settings, Resolve(RAZI_EXPORT_SETTINGS, &missing));
  Assign(exports_.group_message, Resolve(RAZI_EXPORT_GROUP_MESSAGE, &missing));
  Assign(exports_.private_message, Resolve(RAZI_EXPORT_PRIVATE_MESSAGE, &missing));
  Assign(exports_.normal_event, Resolve(RAZI_EXPORT_NORMAL_EVENT, &missing));
  Assign(exports_.channel_message, Resolve(RAZI_EXPORT_CHANNEL_MESSAGE, &missing));
  Assign(exports_.channel_direct, Resolve(RAZI_EXPORT_CHANNEL_DIRECT, &missing));
  Assign(exports_.channel_event, Resolve(RAZI_EXPORT_CHANNEL_EVENT, &missing));
  if (!missing.empty()) {
    *error = "missing exports in " + path;
    return false;
  }
  return true;
}

}  // namespace razi::sim
