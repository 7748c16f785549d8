// The decoders of the compressed picture forms behind DecodePicture, from the platform's
// well-kept libraries: libpng, libjpeg-turbo and giflib on Linux, the Windows Imaging Component
// in the DLL. Each refuses a picture of more than kMaxDecodedPixels before it decodes pixels, and
// any damage in the data, with nullopt.
#pragma once

#include <optional>
#include <string_view>

#include "image/picture.h"

namespace razi::image::detail {

std::optional<Picture> DecodePng(std::string_view bytes);
std::optional<Picture> DecodeJpeg(std::string_view bytes);
// The first frame laid on the GIF's logical screen (transparent where the frame does not reach or
// is transparent itself).
std::optional<Picture> DecodeGif(std::string_view bytes);

// Whether a picture of this size may be decoded.
inline bool WithinBound(long long width, long long height) {
  // Each side first, so the product cannot overflow (a PNG may claim 2^32 - 1 by 2^32 - 1).
  return width > 0 && height > 0 && width <= kMaxDecodedPixels && height <= kMaxDecodedPixels &&
         width * height <= kMaxDecodedPixels;
}

}  // namespace razi::image::detail
