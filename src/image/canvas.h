// A drawing surface: pictures scaled into rectangles with alpha, text in a named font, and a
// snapshot of the result. Coordinates are pixels from the top-left corner; rectangles may be
// fractional or negative (a negative width or height mirrors the picture).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/picture.h"

namespace razi::image {

class Font;

// Screen resolution used for point sizes: a font of p points is p * 96 / 72 pixels high.
inline constexpr double kScreenDpi = 96.0;

class Canvas {
 public:
  // A surface filled with an opaque background colour (0xRRGGBB).
  Canvas(int width, int height, std::uint32_t background_rgb = 0xFFFFFF);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Text is always drawn without a background box; an opaque text background is not offered.
  void SetTextBackgroundTransparent(bool transparent) { transparent_text_ = transparent; }

  // Draws the whole picture scaled into the rectangle; transparent pixels let the lower layers
  // show. An empty picture draws nothing.
  void DrawPicture(const Picture& picture, double x, double y, double width, double height);
  // The same from encoded bytes; bytes that cannot be decoded draw nothing (returns false).
  bool DrawEncoded(std::string_view bytes, double x, double y, double width, double height);

  // The current font: a face name (GBK) and a size in points. Initially "宋体", 9 points. A face
  // this machine cannot find leaves text undrawn.
  void SetFont(std::string_view face, double points);
  // Draws black text whose lines are separated by "\r\n", the first line's top at y, each next
  // line below the previous one by the line height; nothing wraps, the edges cut text off.
  void DrawText(double x, double y, std::string_view gbk_text);

  // Fills a rectangle of whole pixels with an opaque colour (0xRRGGBB); the edges cut it off.
  void FillRect(int x, int y, int width, int height, std::uint32_t rgb);
  // The width in pixels DrawText gives a one-line text in the current font; 0 without the font.
  double TextWidth(std::string_view gbk_text);

  // The surface as a picture of the given size (scaled when it differs from the canvas).
  Picture Snapshot(int width, int height) const;
  Picture Snapshot() const { return Snapshot(width_, height_); }
  // The surface at its own size, handing over the canvas's pixels (the canvas is done).
  Picture TakePicture() &&;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;  // premultiplied RGBA
  bool transparent_text_ = true;
  std::string font_face_;
  double font_points_ = 9.0;
  std::shared_ptr<const Font> font_;  // loaded at the first text
  bool font_loaded_ = false;

  const Font* LoadedFont();
};

// The picture with everything outside the ellipse inscribed in its own rectangle made
// transparent; the edge is anti-aliased.
Picture CircleCrop(const Picture& picture);
// CircleCrop of encoded bytes, encoded as PNG; empty text when the bytes cannot be decoded.
std::string CircleAvatar(std::string_view bytes);
// The decoded picture scaled into a new width x height picture with alpha, encoded as PNG;
// empty text when the bytes cannot be decoded or the size is not positive.
std::string ResizeToPng(std::string_view bytes, int width, int height);

}  // namespace razi::image
