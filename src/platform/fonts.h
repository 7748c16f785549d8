// Where a font face lives on this machine. Part of the platform layer: POSIX asks fontconfig,
// Windows looks in the system's fonts folder.
#pragma once

#include <string>
#include <string_view>

namespace razi::platform {

// The file (TrueType or TrueType collection) of the named face (a GBK text such as "宋体" or
// "微软雅黑"), or of a face that can draw Chinese text when the named one is not installed.
// Empty text when the machine has no suitable font.
std::string FindFontFile(std::string_view gbk_face);

}  // namespace razi::platform
