// Flood fills over device pixels inside the clip: scanline spans with a visited mask, so a fill
// colour that is neither the border nor the surface colour cannot loop.
#include <vector>

#include "impl.h"

namespace paint {

using detail::i64;

namespace {

// Fills with a stack of seed points. Each seed grows into a horizontal span until it hits the
// clip, a marked pixel or a pixel that fails inside. The span is marked and painted, and one seed
// is pushed for each run of eligible pixels in the rows above and below. Returns false when the
// start is outside the clip or fails inside.
template <class Inside>
bool scanlineFill(Bitmap& bmp, const Rect& clip, i64 sx, i64 sy, Color fill, Inside inside) {
  if (sx < clip.left || sx >= clip.right || sy < clip.top || sy >= clip.bottom) return false;
  if (!inside(int(sx), int(sy))) return false;
  const int w = clip.width(), h = clip.height();
  // One byte per clip pixel. This mask is what ends the fill when the fill colour still passes
  // inside, such as a fill equal to the surface colour, because inside alone would never turn
  // false.
  std::vector<std::uint8_t> seen(std::size_t(w) * std::size_t(h), 0);
  auto mark = [&](int x, int y) -> std::uint8_t& {
    return seen[std::size_t(y - clip.top) * std::size_t(w) + std::size_t(x - clip.left)];
  };
  std::vector<Point> stack{{int(sx), int(sy)}};
  const std::uint8_t fillIndex = bmp.nearestIndex(fill);
  while (!stack.empty()) {
    const Point p = stack.back();
    stack.pop_back();
    // A point can be pushed before a neighbouring span marks it, so stale seeds are dropped here.
    if (mark(p.x, p.y) || !inside(p.x, p.y)) continue;
    int x0 = p.x, x1 = p.x + 1;  // [x0, x1)
    while (x0 > clip.left && !mark(x0 - 1, p.y) && inside(x0 - 1, p.y)) --x0;
    while (x1 < clip.right && !mark(x1, p.y) && inside(x1, p.y)) ++x1;
    for (int x = x0; x < x1; ++x) mark(x, p.y) = 1;
    for (int dy = -1; dy <= 1; dy += 2) {
      const int y = p.y + dy;
      if (y < clip.top || y >= clip.bottom) continue;
      bool inRun = false;
      for (int x = x0; x < x1; ++x) {
        const bool ok = !mark(x, y) && inside(x, y);
        // Only the first pixel of each run is pushed. For example, neighbour pixels ok, ok, no, ok
        // push x0 and x0+3.
        if (ok && !inRun) stack.push_back({x, y});
        inRun = ok;
      }
    }
    if (bmp.isIndexed()) std::fill(bmp.indexRow(p.y) + x0, bmp.indexRow(p.y) + x1, fillIndex);
    else std::fill(bmp.rgbRow(p.y) + x0, bmp.rgbRow(p.y) + x1, fill);
  }
  return true;
}

}  // namespace

bool DC::extFloodFillBorder(int x, int y, Color border) {
  const Rect clip = Impl::clipRect(*this);
  // Only the low 24 bits are compared against pixels, so any high byte in the argument is ignored.
  border &= 0x00FFFFFFu;
  if (clip.empty()) return false;
  const Bitmap& bmp = *target_;
  const Color fill = brush_.null ? kInvalidColor : (brush_.color & 0x00FFFFFFu);
  // With a null brush the result only reports whether the start pixel is readable and is not the
  // border colour.
  if (brush_.null) {
    // a hollow brush paints nothing, yet the call succeeds where a fill would start
    const Color c = pixel(x, y);
    return c != kInvalidColor && c != border;
  }
  return scanlineFill(*target_, clip, Impl::devX(*this, x), Impl::devY(*this, y), fill,
                      [&](int px, int py) { return bmp.pixel(px, py) != border; });
}

bool DC::extFloodFillSurface(int x, int y, Color surface) {
  const Rect clip = Impl::clipRect(*this);
  surface &= 0x00FFFFFFu;
  if (clip.empty()) return false;
  const Bitmap& bmp = *target_;
  if (brush_.null) {
    const Color c = pixel(x, y);
    // Succeeds only when the start pixel has the surface colour.
    return c != kInvalidColor && c == surface;
  }
  return scanlineFill(*target_, clip, Impl::devX(*this, x), Impl::devY(*this, y), brush_.color & 0x00FFFFFFu,
                      [&](int px, int py) { return bmp.pixel(px, py) == surface; });
}

}  // namespace paint
