#pragma once
// The pixel loop of a motif copy, run by each lattice type's file with the test that cuts the copy
// to its shape, so that the test is inlined into the loop.
#include <algorithm>
#include <cstdint>

#include "kalmetra/motif_bitmap.h"
#include "lattice_rules.h"

namespace kalmetra {

// keeps(x, y, sx, sy): whether the copy's pixel (x, y), which reads motif pixel (sx, sy), is kept;
// it may move (sx, sy). A pixel one beyond the motif reads no colour.
template <class Keeps>
void WarpPixels(const CopyWarp& f, Keeps keeps) {
  const paint::Bitmap& src = *f.src;
  paint::Bitmap& dst = *f.dst;
  const int sw = src.width(), sh = src.height(), W = dst.width(), H = dst.height();
  for (int Y = f.y0; Y <= f.y1; ++Y) {
    const int row = Pinned(Y + f.offY + 0.5);
    if (row < 0 || row >= H) continue;
    std::uint32_t* out = dst.rgbRow(row);
    for (int X = f.x0; X <= f.x1; ++X) {
      const double u = (X * f.b.y - Y * f.b.x) * f.inv;
      const double v = (Y * f.a.x - X * f.a.y) * f.inv;
      int sx = Pinned(u + 0.5), sy = Pinned(v + 0.5);
      if (!keeps(X + f.offX, Y + f.offY, sx, sy)) continue;
      const int col = Pinned(X + f.offX + 0.5);
      if (col < 0 || col >= W) continue;
      if (sx >= f.w || sy >= f.h) continue;
      // Doubled pixels of a one-pixel motif read its only row or column.
      const int rx = std::min(sx, sw - 1), ry = std::min(sy, sh - 1);
      out[col] = CMotifBitmap::PermuteColour(src.rgbRow(ry)[rx] & 0xFFFFFF, f.colour);
    }
  }
}

}  // namespace kalmetra
