// TrueType fonts for the canvas (stb_truetype; TrueType collections are read too).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace razi::image {

struct FontData;

class Font {
 public:
  // The font file of a face: the setting "机器设置.ini" [图片设置] "字体文件" when set (one file
  // for every face), else the platform's file of the face. nullptr when none can be loaded.
  static std::shared_ptr<const Font> ForFace(std::string_view gbk_face);
  // A font from a file's bytes (the first face of a collection); nullptr when not a font.
  static std::shared_ptr<const Font> FromBytes(std::string bytes);
  ~Font();

  // Scale from font units to pixels for an em size in pixels.
  float ScaleForEm(float pixels) const;
  // Ascent, descent (negative) and line gap in font units.
  int Ascent() const;
  int Descent() const;
  int LineGap() const;
  // Horizontal advance of a code point in font units, kerning to the next one included.
  int Advance(int codepoint, int next_codepoint) const;
  // Coverage bitmap of a code point at a scale, with its offset from the pen position on the
  // baseline. Empty for a blank glyph.
  struct Glyph {
    int width = 0, height = 0, x_offset = 0, y_offset = 0;
    std::string coverage;  // width * height bytes
  };
  Glyph Render(int codepoint, float scale, float shift_x) const;

 private:
  Font() = default;
  std::unique_ptr<FontData> data_;
};

}  // namespace razi::image
