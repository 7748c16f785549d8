// A small anti-aliased painter for the pictures shipped with the plugin: shapes given by signed
// distance functions, flat or computed colours, text through stb_truetype, and writers for PNG,
// JPEG and (animated) GIF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pictures {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;  // straight alpha, 0..1
};
Rgba Hex(std::uint32_t rgb, float alpha = 1.0f);
Rgba Mix(Rgba a, Rgba b, float t);

// Signed distance in pixels: negative inside.
using Shape = std::function<float(float x, float y)>;
Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape Box(float x0, float y0, float x1, float y1, float radius = 0);
Shape Capsule(float ax, float ay, float bx, float by, float r);
Shape Polygon(std::vector<std::pair<float, float>> points);
Shape Star(float cx, float cy, float outer, float inner, int tips, float turn = 0);
Shape Ring(float cx, float cy, float r, float width);
Shape Union(Shape a, Shape b);
Shape Minus(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);

class Painter {
 public:
  Painter(int w, int h, Rgba background);
  int Width() const { return w_; }
  int Height() const { return h_; }
  void Fill(const Shape& shape, Rgba colour);
  void Fill(const Shape& shape, const std::function<Rgba(float x, float y)>& colour);
  // Makes everything inside the shape fully transparent (a window for the avatar).
  void Clear(const Shape& shape);
  // Text centred on (cx, baseline) in pixels of height `size`, with an optional outline.
  void Text(const std::string& utf8, float cx, float baseline, float size, Rgba colour,
            Rgba outline = {0, 0, 0, 0}, float outline_width = 0);

  bool SavePng(const std::string& path) const;
  bool SaveJpeg(const std::string& path) const;
  const std::vector<float>& Pixels() const { return p_; }

  static bool LoadFont(const std::string& path);

 private:
  void Blend(int x, int y, Rgba c, float cover);
  int w_, h_;
  std::vector<float> p_;  // straight RGBA
};

// Writes an animated GIF (looping) of equally sized frames; `delay_cs` per frame in 1/100 s.
bool SaveGif(const std::string& path, const std::vector<const Painter*>& frames, int delay_cs);

}  // namespace pictures
