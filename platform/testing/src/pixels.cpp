/*
 * Counts pixels in paint bitmaps to compare rendered pictures. Only red, green and blue take part,
 * since the top byte of each colour is masked off, and a pixel is white only when all three
 * channels are 0xFF.
 */
#include "testing/pixels.h"

#include <algorithm>
#include <cstdlib>

namespace figures::test {

namespace {
bool white(paint::Color c) { return (c & 0xFFFFFF) == 0xFFFFFF; }
}  // namespace

int countColour(const paint::Bitmap& b, paint::Color c) {
  int n = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) n += (b.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
  return n;
}

Ink inkOf(const paint::Bitmap& a, const paint::Bitmap& b) {
  Ink ink;
  // Only a's size bounds the loops, so b must be at least as large as a.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const bool p = !white(a.pixel(x, y)), q = !white(b.pixel(x, y));
      ink.a += p, ink.b += q, ink.oneOnly += p != q;
    }
  return ink;
}

std::pair<long, long> inkedAndFar(const paint::Bitmap& a, const paint::Bitmap& b) {
  long inked = 0, far = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const paint::Color p = a.pixel(x, y), q = b.pixel(x, y);
      // d is the largest single-channel difference: red 200 against 40 gives 160, which counts as
      // far, while exactly 128 does not.
      const int d = std::max({std::abs(paint::red(p) - paint::red(q)), std::abs(paint::green(p) - paint::green(q)),
                              std::abs(paint::blue(p) - paint::blue(q))});
      far += d > 128;
      inked += !white(p);
    }
  return {inked, far};
}

}  // namespace figures::test
