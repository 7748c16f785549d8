#include "store/ini_store.h"

// Placeholder until the store lands: reads give their defaults, writes do nothing.
namespace razi {

std::string IniStore::ReadValue(std::string_view, std::string_view, std::string_view key,
                                std::string_view default_value) {
  return key.empty() ? std::string() : std::string(default_value);
}
bool IniStore::WriteValue(std::string_view, std::string_view, std::string_view,
                          std::string_view) {
  return false;
}
bool IniStore::DeleteKey(std::string_view, std::string_view, std::string_view) { return true; }
bool IniStore::DeleteSection(std::string_view, std::string_view) { return true; }
void IniStore::DeleteFile(std::string_view) {}
int IniStore::CountEntries(std::string_view, std::string_view) { return 0; }
std::vector<std::string> IniStore::ListKeyNames(std::string_view, std::string_view) { return {}; }
void IniStore::FlushPendingWrites() {}

}  // namespace razi
