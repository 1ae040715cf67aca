#pragma once
#include <string>

#include "paint/paint.h"
#include "testing/pixels.h"

using figures::test::countColour;

// A picture as text, one line per row: '#' for `ink`, '.' for white, '?' for anything else.
inline std::string picture(const paint::Bitmap& b, paint::Color ink = paint::kBlack) {
  std::string s;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const paint::Color c = b.pixel(x, y);
      s += c == ink ? '#' : c == paint::kWhite ? '.' : '?';
    }
    s += '\n';
  }
  return s;
}

inline paint::Bitmap whiteBitmap(int w, int h) {
  paint::Bitmap b(w, h);
  b.fill(paint::kWhite);
  return b;
}
