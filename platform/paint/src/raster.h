#pragma once
// Internal rasteriser: device-space spans and pixels over a bitmap, clipped, with a binary raster op.
// Coordinates are 64-bit so that callers can pass unclipped geometry of any size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "paint/bitmap.h"
#include "paint/dc.h"

namespace paint::detail {

using i64 = std::int64_t;
using i128 = __int128;

Color applyRop2(Rop2 rop, Color pen, Color dst);

// Floor and ceiling of a / b for b > 0, exact.
inline i128 floorDiv(i128 a, i128 b) {
  i128 q = a / b;
  if ((a % b) != 0 && (a < 0)) --q;
  return q;
}
inline i128 ceilDiv(i128 a, i128 b) {
  i128 q = a / b;
  if ((a % b) != 0 && (a > 0)) ++q;
  return q;
}

// Fills n >= 0 pixels from p. Up to 8 pixels, the usual rows of a wide line, take a fixed set of
// overlapping stores and no branch on the exact length (which changes from row to row): the
// stores a length does not need go to a scratch buffer.
inline void fillPixels(std::uint32_t* p, i64 n, std::uint32_t v) {
  const std::uint32_t four[4] = {v, v, v, v};
  if (n > 8) {
    std::uint32_t* const last = p + n - 4;
    for (; p < last; p += 4) std::memcpy(p, four, sizeof four);
    std::memcpy(last, four, sizeof four);
    return;
  }
  std::uint32_t scratch[4];
  const bool wide = n >= 4, pair = n >= 2 && !wide;
  std::memcpy(wide ? p : scratch, four, 16);
  std::memcpy(wide ? p + (n - 4) : scratch, four, 16);
  std::memcpy(pair ? p : scratch, four, 8);
  std::memcpy(pair ? p + (n - 2) : scratch, four, 8);
  std::memcpy(n == 1 ? p : scratch, four, 4);
}

// Doubles that may be far outside the int range become clamped 64-bit values.
inline i64 clampToI64(double v) {
  constexpr double lim = 4.0e18;
  if (!(v == v)) return 0;
  if (v > lim) return i64(lim);
  if (v < -lim) return -i64(lim);
  return i64(v);
}
inline i64 ceilI(double v) { return clampToI64(std::ceil(v)); }
inline i64 floorI(double v) { return clampToI64(std::floor(v)); }

class Surface {
 public:
  Surface(Bitmap& bmp, const Rect& clip, Rop2 rop);
  const Rect& clip() const { return clip_; }
  bool empty() const { return clip_.empty(); }
  // Pixels x0 <= x < x1 of row y.
  void span(i64 y, i64 x0, i64 x1, Color c) {
    if (y < clip_.top || y >= clip_.bottom) return;
    x0 = std::max<i64>(x0, clip_.left);
    x1 = std::min<i64>(x1, clip_.right);
    if (x0 >= x1) return;
    if (rop_ == Rop2::CopyPen && !bmp_.isIndexed()) {
      // the common case inline: wide lines are one short span per row
      fillPixels(bmp_.rgbRow(int(y)) + x0, x1 - x0, c & 0x00FFFFFFu);
      return;
    }
    spanRop(y, x0, x1, c);
  }
  void plot(i64 x, i64 y, Color c) {
    if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
    put(int(x), int(y), c);
  }
  // CopyPen into a true-colour picture: callers that keep within the clip may write the rows.
  bool copiesRgb() const { return rop_ == Rop2::CopyPen && !bmp_.isIndexed(); }
  std::uint32_t* rgbRow(i64 y) { return bmp_.rgbRow(int(y)); }
  i64 rgbStride() const { return bmp_.width(); }
  bool inside(i64 x, i64 y) const { return x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom; }

 private:
  void put(int x, int y, Color c);
  void spanRop(i64 y, i64 x0, i64 x1, Color c);  // already clipped
  Bitmap& bmp_;
  Rect clip_;
  Rop2 rop_;
};

// Row runs: at most a few half-open intervals per row, kept sorted and disjoint by addRun.
struct Runs {
  i64 lo[8], hi[8];
  int n = 0;
  void add(i64 a, i64 b);  // merges with what is there
  void clear() { n = 0; }
};

// Pixels of the region {(x, y) : x in [xa(y), xb(y))} for rows ytop <= y < ybot, sampled at integer
// points (the top-left rule: a left or top boundary point is inside, a right or bottom one outside).
inline void intervalToRun(double xa, double xb, i64& a, i64& b) {
  a = ceilI(xa);
  b = ceilI(xb);
}

}  // namespace paint::detail
