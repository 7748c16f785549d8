/*
 * Holds the Picture helpers and the decode and encode paths. DecodePicture sorts bytes by
 * signature. PNG, JPEG and GIF have their header sizes checked against the pixel bound before
 * going to the platform decoders; BMP is read by stb after its size is checked. The encoders write
 * through stb into a string via Collect, flattening onto white where the format has no alpha.
 * SavePicture picks the encoder by file extension.
 */
#include "image/picture.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "image/picture_decoders.h"
#include "platform/platform.h"

namespace razi::image {

Picture::Picture(int w, int h, std::uint32_t argb) : width(std::max(w, 0)), height(std::max(h, 0)) {
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // 0xAARRGGBB is stored as bytes R, G, B, A; e.g. 0x80FF0000 gives FF 00 00 80.
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(argb >> 16),
                              static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb),
                              static_cast<std::uint8_t>(argb >> 24)};
  for (std::size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], px, 4);
}

std::uint32_t Picture::Pixel(int x, int y) const {
  // Outside the picture the result is 0; inside, the bytes are packed back into 0xAARRGGBB.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)) *
                                4];
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) |
         std::uint32_t{p[2]};
}

namespace {

// Bytes past the end read as 0, so header fields of short input come out as zero instead of
// reading past the end.
unsigned At(std::string_view bytes, std::size_t i) {
  return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
}
unsigned BigEndian16(std::string_view bytes, std::size_t i) { return At(bytes, i) << 8 | At(bytes, i + 1); }
unsigned LittleEndian16(std::string_view bytes, std::size_t i) { return At(bytes, i + 1) << 8 | At(bytes, i); }

// The size a JPEG's frame header claims; 0 x 0 when there is none before the scan.
std::pair<long long, long long> JpegClaim(std::string_view bytes) {
  // Starts after the two-byte start-of-image marker and hops from segment to segment by their
  // big-endian lengths.
  std::size_t pos = 2;
  while (pos + 4 <= bytes.size() && At(bytes, pos) == 0xFF) {
    const unsigned marker = At(bytes, pos + 1);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      pos += 2;
      continue;
    }
    // Start-of-frame markers are C0 to CF, leaving out C4, C8 and CC. The frame header holds
    // length and precision, then height at pos + 5 and width at pos + 7.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return {BigEndian16(bytes, pos + 7), BigEndian16(bytes, pos + 5)};
    // Reaching the scan or the end of the image means there is no frame header, so the claim stays
    // 0 x 0.
    if (marker == 0xDA || marker == 0xD9) break;
    pos += 2 + BigEndian16(bytes, pos + 2);
  }
  return {0, 0};
}

// Whether the sizes a PNG, JPEG or GIF claims in its headers (a GIF's screen and first frame)
// are within the pixel bound. Checked before a decoder sees the bytes: some decoders (Wine's
// Imaging Component among them) decode a whole picture before its size can be asked.
bool ClaimsAllowedSize(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG")) {
    // The IHDR width and height are 32-bit big-endian values at bytes 16 and 20.
    const long long width = BigEndian16(bytes, 16) << 16 | BigEndian16(bytes, 18);
    const long long height = BigEndian16(bytes, 20) << 16 | BigEndian16(bytes, 22);
    return detail::WithinBound(width, height);
  }
  if (bytes.starts_with("\xFF\xD8")) {
    const auto [width, height] = JpegClaim(bytes);
    return detail::WithinBound(width, height);
  }
  // GIF: the screen, then the blocks up to the first frame.
  if (!detail::WithinBound(LittleEndian16(bytes, 6), LittleEndian16(bytes, 8))) return false;
  // The 13-byte header and screen descriptor are followed by a global colour table when bit 0x80
  // is set, 3 << (n + 1) bytes long. E.g. packed byte 0xF7 gives 768, so blocks start at 781.
  std::size_t pos = 13;
  if (At(bytes, 10) & 0x80) pos += std::size_t{3} << ((At(bytes, 10) & 7) + 1);
  while (pos < bytes.size()) {
    // 0x2C opens an image descriptor with width at +5 and height at +7. 0x21 opens an extension
    // whose length-led sub-blocks end at a zero byte. Any other byte ends the walk with a refusal.
    if (At(bytes, pos) == 0x2C)
      return detail::WithinBound(LittleEndian16(bytes, pos + 5), LittleEndian16(bytes, pos + 7));
    if (At(bytes, pos) != 0x21) return false;
    pos += 2;
    while (pos < bytes.size() && At(bytes, pos) != 0) pos += At(bytes, pos) + std::size_t{1};
    ++pos;
  }
  return false;  // no frame
}

}  // namespace

std::optional<Picture> DecodePicture(std::string_view bytes) {
  // The upper limit keeps the length within int for stb's calls.
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return std::nullopt;
  // PNG, JPEG and GIF through the platform's libraries; BMP, which has no such library on Linux,
  // through stb's BMP reader alone (the only reader compiled into the plugin).
  const bool png = bytes.starts_with("\x89PNG\r\n\x1a\n");
  const bool jpeg = bytes.starts_with("\xFF\xD8\xFF");
  const bool gif = bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
  // A claimed size outside the bound rejects the bytes before any decoder runs.
  if ((png || jpeg || gif) && !ClaimsAllowedSize(bytes)) return std::nullopt;
  if (png) return detail::DecodePng(bytes);
  if (jpeg) return detail::DecodeJpeg(bytes);
  if (gif) return detail::DecodeGif(bytes);
  if (!bytes.starts_with("BM")) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // stbi_info reads only the header, so the size is bounded before any pixels are allocated.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return std::nullopt;
  if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxDecodedPixels) return std::nullopt;
  // Asking for 4 channels gives RGBA whatever the file holds; the stb buffer is copied into the
  // picture and freed.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  Picture picture;
  picture.width = w;
  picture.height = h;
  picture.rgba.assign(pixels,
                      pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return picture;
}

namespace {

// The stb write callback: appends each chunk to the std::string passed as context.
void Collect(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  if (size > 0) out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// The picture laid on white: JPEG and BMP carry no alpha.
std::vector<std::uint8_t> OnWhite(const Picture& picture) {
  // Composites over white as (c * a + 255 * (255 - a)) / 255, rounded. Example: colour 0 at alpha
  // 128 gives 127; alpha 0 gives 255.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) *
                                static_cast<std::size_t>(picture.height) * 3);
  for (std::size_t i = 0, j = 0; i < picture.rgba.size(); i += 4, j += 3) {
    const unsigned a = picture.rgba[i + 3];
    for (int c = 0; c < 3; ++c)
      rgb[j + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
          (picture.rgba[i + static_cast<std::size_t>(c)] * a + 255u * (255u - a) + 127u) / 255u);
  }
  return rgb;
}

std::string Extension(const std::string& path) {
  std::size_t dot = path.find_last_of('.');
  std::size_t slash = path.find_last_of("/\\");
  // A dot before the last slash or backslash belongs to a folder, so there is no extension. The
  // result keeps the dot and is lowercased, e.g. ".JPG" gives ".jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

}  // namespace

std::string EncodePng(const Picture& picture) {
  std::string out;
  if (picture.empty()) return out;
  // A failed write clears out, so failure shows as an empty string.
  if (!stbi_write_png_to_func(Collect, &out, picture.width, picture.height, 4, picture.rgba.data(),
                              picture.width * 4))
    out.clear();
  return out;
}

std::string EncodeJpeg(const Picture& picture) {
  std::string out;
  if (picture.empty()) return out;
  // Reserves about a quarter byte per pixel to cut reallocations.
  out.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) /
              4);
  bool opaque = true;
  for (std::size_t i = 3; i < picture.rgba.size() && opaque; i += 4)
    opaque = picture.rgba[i] == 255;
  // An opaque picture goes to the encoder as it is (it reads the colour of RGBA pixels).
  const auto rgb = opaque ? std::vector<std::uint8_t>() : OnWhite(picture);
  if (!stbi_write_jpg_to_func(Collect, &out, picture.width, picture.height, opaque ? 4 : 3,
                              opaque ? picture.rgba.data() : rgb.data(), kJpegQuality))
    out.clear();
  return out;
}

std::string EncodeBmp(const Picture& picture) {
  std::string out;
  if (picture.empty()) return out;
  const auto rgb = OnWhite(picture);
  if (!stbi_write_bmp_to_func(Collect, &out, picture.width, picture.height, 3, rgb.data()))
    out.clear();
  return out;
}

bool SavePicture(const Picture& picture, const std::string& path) {
  const std::string ext = Extension(path);
  std::string bytes;
  if (ext == ".jpg" || ext == ".jpeg") {
    bytes = EncodeJpeg(picture);
  } else if (ext == ".png") {
    bytes = EncodePng(picture);
  } else if (ext == ".bmp") {
    bytes = EncodeBmp(picture);
  } else {
    return false;
  }
  // An unknown extension or a failed encode returns false before any file is written.
  if (bytes.empty()) return false;
  return platform::WriteFileAtomic(path, bytes);
}

}  // namespace razi::image
