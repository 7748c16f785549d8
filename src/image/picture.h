// Pictures in memory and their file forms: decoding JPEG, PNG, GIF (first frame) and BMP,
// encoding JPEG and PNG. The portable drawing layer behind every picture the plugin composes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace razi::image {

// 8-bit RGBA pixels, straight (not premultiplied) alpha, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  Picture() = default;
  Picture(int w, int h, std::uint32_t argb = 0);  // filled with one colour (0xAARRGGBB)
  bool empty() const { return width <= 0 || height <= 0; }
  // Colour of a pixel as 0xAARRGGBB; 0 outside the picture.
  std::uint32_t Pixel(int x, int y) const;
};

// Pictures larger than this many pixels are refused by the decoder (a small file may claim a
// huge size).
inline constexpr std::int64_t kMaxDecodedPixels = 40'000'000;

// Decodes a JPEG, PNG, GIF (its first frame) or BMP; nullopt for anything else or broken data.
std::optional<Picture> DecodePicture(std::string_view bytes);

// PNG with alpha; empty text for an empty picture.
std::string EncodePng(const Picture& picture);
// Baseline JPEG at quality kJpegQuality; transparent parts are laid on white first.
inline constexpr int kJpegQuality = 90;
std::string EncodeJpeg(const Picture& picture);
std::string EncodeBmp(const Picture& picture);

// Encodes by the file's extension (".jpg"/".jpeg" JPEG, ".png" PNG, ".bmp" BMP; any case) and
// writes the file whole (created or replaced). False for another extension, an empty picture or
// a failed write.
bool SavePicture(const Picture& picture, const std::string& path);

}  // namespace razi::image
