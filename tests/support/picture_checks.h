// Checks on what a composed picture shows.
#pragma once

#include <cstdint>

#include "image/picture.h"

namespace razi::test {

// Pixels of the rectangle [x0, x1) x [y0, y1) dark enough to be drawn text (every channel
// below 100).
inline int DarkPixels(const image::Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t c = p.Pixel(x, y);
      n += ((c >> 16) & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100;
    }
  return n;
}

}  // namespace razi::test
