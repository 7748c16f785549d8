// The compressed picture forms through Debian's libpng, libjpeg-turbo and giflib.
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <vector>

#include "image/picture_decoders.h"

namespace razi::image::detail {

std::optional<Picture> DecodePng(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // The header is read first so the size can be checked before any pixel buffer is made; data that
  // is not PNG, or is broken, fails here.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (!WithinBound(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Asks the library to convert whatever the file stores into four bytes per pixel, matching
  // Picture's layout, so a row stride of 0 (packed rows) fits the buffer exactly.
  image.format = PNG_FORMAT_RGBA;
  Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Installed as error_exit, so control returns to the setjmp in DecodeJpeg instead of the library's
// default ending. The cast holds because the jpeg_error_mgr is JpegError's first member and
// info->err points at it.
[[noreturn]] void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Drops warnings and trace messages, so a damaged but decodable file still yields a picture
// without printing anything.
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

std::optional<Picture> DecodeJpeg(std::string_view bytes) {
  // Nothing with a destructor lives between setjmp and a longjmp back to it.
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  // Heap-allocated and reached only through a raw pointer, so a longjmp skips no destructor; each
  // return path deletes it.
  auto* picture = new Picture();
  // Any library error raised after this point lands in this branch, which frees the decompressor
  // and the picture.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    delete picture;
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  // The size is checked from the header, before start_decompress and before the pixel buffer is
  // sized.
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      !WithinBound(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    delete picture;
    return std::nullopt;
  }
  // Four-channel (CMYK, YCCK) pictures come out as CMYK, stored inverted as Adobe writes them,
  // and are turned into RGB here; everything else the library turns into RGBA itself.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  *picture = Picture(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  while (info.output_scanline < info.output_height) {
    // Each scanline is written straight into its place in the buffer, four bytes per pixel, one
    // row per call.
    JSAMPROW row = &picture->rgba[static_cast<std::size_t>(info.output_scanline) *
                                  info.output_width * 4];
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (cmyk) {
    for (std::size_t i = 0; i < picture->rgba.size(); i += 4) {
      std::uint8_t* p = &picture->rgba[i];
      const unsigned k = p[3];
      // Inverted CMYK multiplied by K gives RGB: for instance C = 200 and K = 128 give 200 * 128 /
      // 255 = 100 red. The fourth byte, K, then becomes opaque alpha.
      p[0] = static_cast<std::uint8_t>(p[0] * k / 255);
      p[1] = static_cast<std::uint8_t>(p[1] * k / 255);
      p[2] = static_cast<std::uint8_t>(p[2] * k / 255);
      p[3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // The picture is moved out before its heap copy is deleted.
  std::optional<Picture> out(std::move(*picture));
  delete picture;
  return out;
}

namespace {

struct GifSource {
  std::string_view bytes;
  std::size_t read = 0;
};

// giflib's read callback copies at most wanted bytes from the remaining data and returns fewer at
// its end. Because read never passes the size, the subtraction cannot wrap, and a negative request
// reads nothing.
int ReadGif(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t n =
      std::min(static_cast<std::size_t>(wanted < 0 ? 0 : wanted), source->bytes.size() - source->read);
  std::memcpy(into, source->bytes.data() + source->read, n);
  source->read += n;
  return static_cast<int>(n);
}

// Closes the GIF handle on every return from DecodeGif, including the early nullopt ones.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

}  // namespace

std::optional<Picture> DecodeGif(std::string_view bytes) {
  GifSource source{bytes};
  int error = 0;
  GifCloser file{DGifOpen(&source, ReadGif, &error)};
  GifFileType* gif = file.gif;
  // The logical screen size bounds the output picture; a failed open leaves gif null.
  if (gif == nullptr || !WithinBound(gif->SWidth, gif->SHeight)) return std::nullopt;
  int transparent = NO_TRANSPARENT_COLOR;
  // Walks the records up to the first image. Extensions are read through, and the last graphics
  // control block seen before the image decides which colour index is transparent.
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return std::nullopt;
    if (record == TERMINATE_RECORD_TYPE) return std::nullopt;  // no frame at all
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return std::nullopt;
      while (block != nullptr) {
        if (code == GRAPHICS_EXT_FUNC_CODE) {
          GraphicsControlBlock control;
          // block[0] is the block's length and the bytes after it are its contents.
          if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        }
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return std::nullopt;
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour table wins over the global one; with neither there is no colour to give
    // a pixel.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 ||
        !WithinBound(frame.Width, frame.Height))
      return std::nullopt;
    // Starts fully transparent (colour 0), so screen parts the frame does not cover stay clear.
    Picture picture(gif->SWidth, gif->SHeight);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Interlaced frames send their rows in four passes.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    // Rows arrive pass by pass: for a frame of height 5 the order is row 0, then 4, then 2, then 1
    // and 3.
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int step = frame.Interlace ? kStep[pass] : 1;
      for (int row = frame.Interlace ? kStart[pass] : 0; row < frame.Height; row += step) {
        // Every line is read, even one that falls off the screen, so the decoder stays in step
        // with the data.
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
        const long long y = static_cast<long long>(frame.Top) + row;
        if (y < 0 || y >= picture.height) continue;
        for (int column = 0; column < frame.Width; ++column) {
          const long long x = static_cast<long long>(frame.Left) + column;
          const int index = line[static_cast<std::size_t>(column)];
          // Pixels off the screen, transparent pixels and indices beyond the colour table are left
          // transparent.
          if (x < 0 || x >= picture.width || index == transparent || index >= colours->ColorCount)
            continue;
          const GifColorType& c = colours->Colors[index];
          std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width +
                                           static_cast<std::size_t>(x)) * 4];
          p[0] = c.Red;
          p[1] = c.Green;
          p[2] = c.Blue;
          p[3] = 255;
        }
      }
    }
    // Only the first frame is decoded; later records are never read.
    return picture;
  }
}

}  // namespace razi::image::detail
