// The GBK (code page 936) and UTF-8 converters: any bytes convert without fault in both
// directions; text from GBK is valid UTF-8, ASCII passes unchanged, and a second round trip
// changes nothing more.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "require.h"
#include "platform/platform.h"

namespace {

bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

bool Ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = razi::platform::GbkToUtf8(bytes);
  Require(ValidUtf8(utf8));
  const std::string gbk = razi::platform::Utf8ToGbk(bytes);
  if (Ascii(bytes)) Require(utf8 == bytes && gbk == bytes);
  const std::string back = razi::platform::Utf8ToGbk(utf8);
  Require(razi::platform::GbkToUtf8(back) == razi::platform::GbkToUtf8(razi::platform::Utf8ToGbk(
                                                 razi::platform::GbkToUtf8(back))));
  return 0;
}
