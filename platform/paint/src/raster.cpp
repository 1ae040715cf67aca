/*
 * Combines pen colours with destination pixels through sixteen binary raster ops and writes them
 * into a true-colour or indexed bitmap, one pixel or one clipped row span at a time. Runs holds up
 * to eight row intervals and merges each new one with those it overlaps or touches.
 */
#include "raster.h"

namespace paint::detail {

Color applyRop2(Rop2 rop, Color p, Color d) {
  Color r = 0;
  switch (rop) {
    case Rop2::Black: r = 0; break;
    case Rop2::NotMergePen: r = ~(p | d); break;
    case Rop2::MaskNotPen: r = ~p & d; break;
    case Rop2::NotCopyPen: r = ~p; break;
    case Rop2::MaskPenNot: r = p & ~d; break;
    case Rop2::Not: r = ~d; break;
    case Rop2::XorPen: r = p ^ d; break;
    case Rop2::NotMaskPen: r = ~(p & d); break;
    case Rop2::MaskPen: r = p & d; break;
    case Rop2::NotXorPen: r = ~(p ^ d); break;
    case Rop2::Nop: r = d; break;
    case Rop2::MergeNotPen: r = ~p | d; break;
    case Rop2::CopyPen: r = p; break;
    case Rop2::MergePenNot: r = p | ~d; break;
    case Rop2::MergePen: r = p | d; break;
    case Rop2::White: r = 0xFFFFFFu; break;
  }
  // Every op is bitwise on the whole word, so the top byte is cleared, e.g. XorPen of 0xFF0000 and
  // 0x00FF00 gives 0xFFFF00.
  return r & 0x00FFFFFFu;
}

Surface::Surface(Bitmap& bmp, const Rect& clip, Rop2 rop)
    : bmp_(bmp), clip_(intersect(clip, Rect{0, 0, bmp.width(), bmp.height()})), rop_(rop) {}

void Surface::put(int x, int y, Color c) {
  if (!bmp_.isIndexed()) {
    std::uint32_t& px = bmp_.rgbRow(y)[x];
    // CopyPen skips applyRop2 but is masked the same way.
    px = rop_ == Rop2::CopyPen ? (c & 0x00FFFFFFu) : applyRop2(rop_, c, px);
  } else {
    bmp_.setPixel(x, y, rop_ == Rop2::CopyPen ? c : applyRop2(rop_, c, bmp_.pixel(x, y)));
  }
}

void Surface::spanRop(i64 y, i64 x0, i64 x1, Color c) {
  if (!bmp_.isIndexed()) {
    std::uint32_t* row = bmp_.rgbRow(int(y));
    if (rop_ == Rop2::CopyPen) {
      std::fill(row + x0, row + x1, c & 0x00FFFFFFu);
    } else {
      for (i64 x = x0; x < x1; ++x) row[x] = applyRop2(rop_, c, row[x]);
    }
  } else if (rop_ == Rop2::CopyPen) {
    std::uint8_t* row = bmp_.indexRow(int(y));
    // The palette lookup runs once for the whole span.
    std::fill(row + x0, row + x1, bmp_.nearestIndex(c));
  } else {
    // Other ops on indexed bitmaps read and write each pixel through put.
    for (i64 x = x0; x < x1; ++x) put(int(x), int(y), c);
  }
}

void Runs::add(i64 a, i64 b) {
  if (a >= b) return;
  // merge every overlapping or touching run into [a, b)
  int w = 0;
  i64 na = a, nb = b;
  i64 tlo[8], thi[8];
  for (int i = 0; i < n; ++i) {
    // The strict tests also merge touching runs: with [2,5) held, adding [5,8) gives [2,8).
    if (hi[i] < na || lo[i] > nb) {
      tlo[w] = lo[i];
      thi[w] = hi[i];
      ++w;
    } else {
      na = std::min(na, lo[i]);
      nb = std::max(nb, hi[i]);
    }
  }
  if (w == 8) {  // full: widen the last run rather than lose pixels
    thi[7] = std::max(thi[7], nb);
    tlo[7] = std::min(tlo[7], na);
  } else {
    tlo[w] = na;
    thi[w] = nb;
    ++w;
  }
  // insertion sort by lo
  for (int i = 1; i < w; ++i)
    for (int j = i; j > 0 && tlo[j] < tlo[j - 1]; --j) {
      std::swap(tlo[j], tlo[j - 1]);
      std::swap(thi[j], thi[j - 1]);
    }
  n = w;
  for (int i = 0; i < w; ++i) {
    lo[i] = tlo[i];
    hi[i] = thi[i];
  }
}

}  // namespace paint::detail
