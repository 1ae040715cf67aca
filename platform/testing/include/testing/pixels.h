#pragma once
// Pixels counted and compared in paint bitmaps.
#include <utility>

#include "paint/bitmap.h"

namespace figures::test {

// Pixels of colour c (compared on red, green and blue).
int countColour(const paint::Bitmap& b, paint::Color c);

// Pixels not white in a, in b, and in one of them only (a and b of one size).
struct Ink {
  long a = 0, b = 0, oneOnly = 0;
};
Ink inkOf(const paint::Bitmap& a, const paint::Bitmap& b);

// Pixels not white in a, and pixels where a channel of a and b differs by more than 128: two
// renderers of one vector page differ only in the antialiasing of edges and of hairlines, while a
// figure half a point off leaves far more such pixels.
std::pair<long, long> inkedAndFar(const paint::Bitmap& a, const paint::Bitmap& b);

}  // namespace figures::test
