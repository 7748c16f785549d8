// The test program's environment variables, alike on every platform: values are UTF-8 and reach
// both the narrow and the wide environment of the C runtime (which the plugin library shares).
#pragma once

#include <filesystem>
#include <string>

namespace razi::test {

void SetEnv(const std::string& name, const std::string& utf8_value);
void SetEnv(const std::string& name, const std::filesystem::path& path);
void UnsetEnv(const std::string& name);

// True when the program runs under Wine rather than on Windows (or on POSIX).
bool RunningUnderWine();

// A path as UTF-8 text.
std::string Utf8Path(const std::filesystem::path& path);

}  // namespace razi::test
