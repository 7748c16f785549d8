// The picture decoder (stb for JPEG, PNG, GIF and BMP): any bytes decode without fault, and a
// picture that comes out is within the pixel bound with a whole RGBA buffer.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "require.h"
#include "image/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto picture =
      razi::image::DecodePicture(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!picture) return 0;
  Require(picture->width > 0 && picture->height > 0);
  Require(static_cast<std::int64_t>(picture->width) * picture->height <=
          razi::image::kMaxDecodedPixels);
  Require(picture->rgba.size() == static_cast<std::size_t>(picture->width) * picture->height * 4);
  // Every byte is read once (uninitialised memory would show under the sanitizers' checks).
  std::uint32_t sum = 0;
  for (std::uint8_t b : picture->rgba) sum += b;
  Require(sum <= 255u * picture->rgba.size());
  return 0;
}
