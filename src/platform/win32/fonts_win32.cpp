// Font lookup on Windows: the file of the named face in the system's fonts folder, else the
// first Chinese face that is installed there.
#include <windows.h>

#include <string>

#include "platform/fonts.h"
#include "platform/platform.h"

namespace razi::platform {
namespace {

struct FaceFile {
  const char* face;  // UTF-8 (platform sources keep their literals as written)
  const wchar_t* file;
};

constexpr FaceFile kFaces[] = {
    {"微软雅黑", L"msyh.ttc"}, {"微软雅黑", L"msyh.ttf"}, {"宋体", L"simsun.ttc"},
    {"黑体", L"simhei.ttf"},   {"新宋体", L"simsun.ttc"}, {"楷体", L"simkai.ttf"},
};

std::wstring FontsFolder() {
  wchar_t windows[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(windows, n) + L"\\Fonts\\";
}

bool Exists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ToGbk(const std::wstring& wide) {
  int n = WideCharToMultiByte(936, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(936, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

}  // namespace

std::string FindFontFile(std::string_view gbk_face) {
  const std::wstring folder = FontsFolder();
  if (folder.empty()) return {};
  const std::string face = GbkToUtf8(gbk_face);
  for (const FaceFile& f : kFaces)
    if (face == f.face && Exists(folder + f.file)) return ToGbk(folder + f.file);
  for (const FaceFile& f : kFaces)
    if (Exists(folder + f.file)) return ToGbk(folder + f.file);
  return {};
}

}  // namespace razi::platform
