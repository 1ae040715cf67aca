// Lines: one-pixel lines by exact integer stepping (the end point excluded), wide lines as filled
// capsules. Both walk only the part inside the clip, so the cost follows the visible pixels.
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "impl.h"

namespace paint {

using detail::i128;
using detail::i64;

namespace {

struct DashPattern {
  int length = 0;
  bool on[24] = {};
};

DashPattern dashPattern(PenStyle style) {
  static const int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
  const int* seg = nullptr;
  int count = 0;
  switch (style) {
    case PenStyle::Dash:
      seg = dash;
      count = 2;
      break;
    case PenStyle::Dot:
      seg = dot;
      count = 2;
      break;
    case PenStyle::DashDot:
      seg = dashDot;
      count = 4;
      break;
    case PenStyle::DashDotDot:
      seg = dashDotDot;
      count = 6;
      break;
    default: return {};
  }
  DashPattern p;
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < seg[i]; ++k) p.on[p.length++] = (i % 2) == 0;
  return p;
}

// Minor coordinate offset at step i of a line with major length n and minor delta dv: the ideal
// value i*dv/n rounded to the nearest integer, halves towards minus infinity (so a line and its
// reverse cover the same pixels).
i64 minorAt(i64 i, i64 dv, i64 n) { return i64(detail::ceilDiv(i128(2) * i * dv - n, i128(2) * n)); }

// First i in [lo, hi) for which pred holds (pred false...false true...true); hi if none.
template <class Pred>
i64 firstTrue(i64 lo, i64 hi, Pred pred) {
  while (lo < hi) {
    const i64 mid = lo + (hi - lo) / 2;
    if (pred(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// Ops for which drawing a pixel twice gives what drawing it once does.
bool idempotent(Rop2 r) {
  switch (r) {
    case Rop2::Black:
    case Rop2::White:
    case Rop2::Nop:
    case Rop2::CopyPen:
    case Rop2::NotCopyPen:
    case Rop2::MaskPen:
    case Rop2::MergePen:
    case Rop2::MaskNotPen:
    case Rop2::MergeNotPen: return true;
    default: return false;
  }
}

}  // namespace

i64 DC::Impl::penDeviceWidth(const DC& dc) {
  if (dc.pen_.style == PenStyle::Null) return 0;
  if (dc.pen_.width <= 0) return 1;
  if (dc.pen_.style != PenStyle::Solid && dc.pen_.width <= 1) return 1;  // styled pens stay one pixel
  const double w = std::fabs(double(dc.pen_.width) * scaleX(dc));
  const i64 wd = detail::clampToI64(std::floor(w + 0.5));
  return wd < 1 ? 1 : wd;
}

bool DC::Impl::penStyled(const DC& dc) {
  return dc.pen_.style != PenStyle::Solid && dc.pen_.style != PenStyle::Null && dc.pen_.width <= 1;
}

void DC::Impl::thinLine(DC& dc, detail::Surface& s, DevPt a, DevPt b) {
  const i64 dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const i64 n = xMajor ? std::llabs(dx) : std::llabs(dy);
  const i64 su = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const i64 dv = xMajor ? dy : dx;
  const i64 u0 = xMajor ? a.x : a.y, v0 = xMajor ? a.y : a.x;
  const Rect& c = s.clip();
  const i64 umin = xMajor ? c.left : c.top, umax = xMajor ? c.right : c.bottom;
  const i64 vmin = xMajor ? c.top : c.left, vmax = xMajor ? c.bottom : c.right;

  const bool styled = penStyled(dc);
  const DashPattern pattern = styled ? dashPattern(dc.pen_.style) : DashPattern{};
  const int phase = dc.dashPhase_;
  if (styled) dc.dashPhase_ = int((phase + n) % pattern.length);
  if (s.empty()) return;

  // steps whose major coordinate is inside the clip
  i64 ia, ib;
  if (su > 0) {
    ia = umin - u0;
    ib = umax - u0;
  } else {
    ia = u0 - (umax - 1);
    ib = u0 - umin + 1;
  }
  ia = std::max<i64>(ia, 0);
  ib = std::min<i64>(ib, n);
  if (ia >= ib) return;
  // and whose minor coordinate is too (it is monotonic in i); with both ends inside the clip every
  // step is, and the walk starts at the first point (minorAt(0) = 0, rem = n)
  i64 m = 0, rem = n;
  if (s.inside(a.x, a.y) && s.inside(b.x, b.y)) {
  } else if (dv >= 0) {
    ia = firstTrue(ia, ib, [&](i64 i) { return v0 + minorAt(i, dv, n) >= vmin; });
    ib = firstTrue(ia, ib, [&](i64 i) { return v0 + minorAt(i, dv, n) >= vmax; });
  } else {
    ia = firstTrue(ia, ib, [&](i64 i) { return v0 + minorAt(i, dv, n) < vmax; });
    ib = firstTrue(ia, ib, [&](i64 i) { return v0 + minorAt(i, dv, n) < vmin; });
  }
  if (ia >= ib) return;

  // Incremental form: N(i) = 2*i*dv - n, m = ceil(N / 2n), rem = m*2n - N in [0, 2n).
  const i64 twoN = 2 * n;
  if (ia > 0) {
    m = minorAt(ia, dv, n);
    rem = i64(i128(m) * twoN - (i128(2) * ia * dv - n));
  }
  const Color pen = dc.pen_.color;
  if (!styled && dc.rop2_ == Rop2::CopyPen && !dc.target_->isIndexed()) {
    // every step left is inside the clip: write straight into the rows
    std::uint32_t* base = dc.target_->rgbRow(0);
    const i64 stride = dc.target_->width();
    const i64 majorStep = xMajor ? su : su * stride;
    const i64 minorStep = xMajor ? stride : 1;
    const i64 u = u0 + su * ia, v = v0 + m;
    std::uint32_t* p = base + (xMajor ? v * stride + u : u * stride + v);
    const std::uint32_t colour = pen & 0x00FFFFFFu;
    if (dv >= 0) {
      for (i64 i = ia; i < ib; ++i) {
        *p = colour;
        p += majorStep;
        rem -= 2 * dv;
        if (rem < 0) {
          p += minorStep;
          rem += twoN;
        }
      }
    } else {
      for (i64 i = ia; i < ib; ++i) {
        *p = colour;
        p += majorStep;
        rem -= 2 * dv;
        if (rem >= twoN) {
          p -= minorStep;
          rem -= twoN;
        }
      }
    }
    return;
  }
  const bool gaps = styled && dc.bkMode_ == BkMode::Opaque;
  int pos = styled ? int((phase + ia) % pattern.length) : 0;
  for (i64 i = ia; i < ib; ++i) {
    const i64 u = u0 + su * i, v = v0 + m;
    if (!styled || pattern.on[pos]) {
      if (xMajor) s.plot(u, v, pen);
      else s.plot(v, u, pen);
    } else if (gaps) {
      if (xMajor) s.plot(u, v, dc.bkColor_);
      else s.plot(v, u, dc.bkColor_);
    }
    if (styled && ++pos == pattern.length) pos = 0;
    if (dv >= 0) {
      rem -= 2 * dv;
      if (rem < 0) {
        ++m;
        rem += twoN;
      }
    } else {
      rem -= 2 * dv;
      if (rem >= twoN) {
        --m;
        rem -= twoN;
      }
    }
  }
}

namespace {
// x range [lo, hi] (closed, possibly empty) where lo <= a*x + b <= hi
bool linearRange(double a, double b, double lo, double hi, double& xa, double& xb) {
  if (a == 0) {
    if (b < lo || b > hi) return false;
    xa = -INFINITY;
    xb = INFINITY;
    return true;
  }
  double p = (lo - b) / a, q = (hi - b) / a;
  if (p > q) std::swap(p, q);
  xa = p;
  xb = q;
  return true;
}
}  // namespace

void DC::Impl::disk(detail::Surface& s, double cx, double cy, double r, Color c) {
  const Rect& clip = s.clip();
  const i64 y0 = std::max<i64>(detail::ceilI(cy - r), clip.top);
  const i64 y1 = std::min<i64>(detail::ceilI(cy + r), clip.bottom);
  for (i64 y = y0; y < y1; ++y) {
    const double d = double(y) - cy;
    const double h2 = r * r - d * d;
    if (h2 < 0) continue;
    const double h = std::sqrt(h2);
    s.span(y, detail::ceilI(cx - h), detail::ceilI(cx + h), c);
  }
}

void DC::Impl::wideSegment(detail::Surface& s, double x0, double y0, double x1, double y1, double r, Color c) {
  const Rect& clip = s.clip();
  const double ddx = x1 - x0, ddy = y1 - y0;
  const double len2 = ddx * ddx + ddy * ddy;
  if (len2 == 0) {
    disk(s, x0, y0, r, c);
    return;
  }
  const double len = std::sqrt(len2);
  const i64 ya = std::max<i64>(detail::ceilI(std::min(y0, y1) - r), clip.top);
  const i64 yb = std::min<i64>(detail::ceilI(std::max(y0, y1) + r), clip.bottom);
  // Rows more than r + 1 away from both ends meet neither round end nor the end lines across the
  // band (a band edge meets the end line within r * |cos| rows of the end): there the span is the
  // band's own, computed with the very same operations as below, two divisions and no more.
  const double yLow = std::min(y0, y1) + r + 1, yHigh = std::max(y0, y1) - r - 1;
  const i64 ma = std::clamp<i64>(detail::ceilI(yLow), ya, yb);
  const i64 mb = std::clamp<i64>(detail::floorI(yHigh) + 1, ma, yb);
  const double bandLo = -r * len, bandHi = r * len, a1 = -ddy;
  auto fullRow = [&](i64 y) {
    const double Y = double(y);
    double lo = INFINITY, hi = -INFINITY;
    // the band around the segment: |cross| <= r*len and 0 <= dot <= len^2 (both linear in x)
    double p, q, p2, q2;
    if (linearRange(-ddy, ddx * (Y - y0) + ddy * x0, -r * len, r * len, p, q) &&
        linearRange(ddx, ddy * (Y - y0) - ddx * x0, 0, len2, p2, q2)) {
      const double a = std::max(p, p2), b = std::min(q, q2);
      if (a <= b) {
        lo = a;
        hi = b;
      }
    }
    for (int k = 0; k < 2; ++k) {  // round ends
      const double cx = k ? x1 : x0, cy = k ? y1 : y0;
      const double d = Y - cy, h2 = r * r - d * d;
      if (h2 >= 0) {
        const double h = std::sqrt(h2);
        lo = std::min(lo, cx - h);
        hi = std::max(hi, cx + h);
      }
    }
    if (lo <= hi) s.span(y, detail::ceilI(lo), detail::ceilI(hi), c);
  };
  for (i64 y = ya; y < ma; ++y) fullRow(y);
  auto middleRows = [&] {
    // a1 != 0 here: a horizontal segment has no middle rows. The edges are stepped from the first
    // middle row; an edge that comes within rounding distance of a whole pixel is recomputed by the
    // division, so the pixels are those of the exact formula.
    const double numLo = a1 > 0 ? bandLo : bandHi, numHi = a1 > 0 ? bandHi : bandLo;
    auto exactEdge = [&](double num, i64 y) {
      const double b = ddx * (double(y) - y0) + ddy * x0;
      return detail::ceilI((num - b) / a1);
    };
    const double Y0 = double(ma);
    const double b0 = ddx * (Y0 - y0) + ddy * x0;
    const double p0 = (numLo - b0) / a1, q0 = (numHi - b0) / a1;
    const double step = -ddx / a1;  // the edges' shift per row
    const double slack =
        1e-9 * (1 + std::fabs(p0) + std::fabs(q0) + std::fabs(step) * (r + 2) + bandHi / std::fabs(a1));
    // Within 2^30 pixels the edges step in 32.32 fixed point: two additions a row.
    const double lastShift = double(mb - 1 - ma) * step;
    const double reach = std::max({std::fabs(p0), std::fabs(q0), std::fabs(p0 + lastShift), std::fabs(q0 + lastShift)});
    constexpr double kOne = 4294967296.0;
    if (reach < 1073741824.0 && std::fabs(step) < 1073741824.0 && slack < 0.25) {
      i64 pf = i64(std::nearbyint(p0 * kOne)), qf = i64(std::nearbyint(q0 * kOne));
      const i64 sf = i64(std::nearbyint(step * kOne));
      // the stepped edge drifts by at most half a unit a row from the computed one
      i64 epsF = i64(slack * kOne) + 2;
      const std::uint64_t span2 = std::uint64_t(1) << 32;
      auto near = [&](i64 f) {
        const std::uint64_t frac = std::uint64_t(f) & (span2 - 1);
        return frac < std::uint64_t(epsF) || frac > span2 - std::uint64_t(epsF);
      };
      for (i64 y = ma; y < mb; ++y) {
        const i64 left = near(pf) ? exactEdge(numLo, y) : (pf + i64(span2 - 1)) >> 32;
        const i64 right = near(qf) ? exactEdge(numHi, y) : (qf + i64(span2 - 1)) >> 32;
        s.span(y, left, right, c);
        pf += sf;
        qf += sf;
        ++epsF;
      }
      return;
    }
    for (i64 y = ma; y < mb; ++y) {
      const double shift = double(y - ma) * step;
      const double eps = slack + 1e-9 * std::fabs(shift);
      const double p = p0 + shift, q = q0 + shift;
      const double cp = std::ceil(p), cq = std::ceil(q);
      const i64 left = (cp - p < eps || cp - p > 1 - eps) ? exactEdge(numLo, y) : detail::clampToI64(cp);
      const i64 right = (cq - q < eps || cq - q > 1 - eps) ? exactEdge(numHi, y) : detail::clampToI64(cq);
      s.span(y, left, right, c);
    }
  };
  if (ma < mb) middleRows();
  for (i64 y = mb; y < yb; ++y) fullRow(y);
}

void DC::Impl::strokePath(DC& dc, std::span<const DevPt> pts, bool closed) {
  const i64 w = penDeviceWidth(dc);
  if (w == 0 || pts.empty()) return;
  detail::Surface s = surface(dc);
  const std::size_t n = pts.size();
  const std::size_t segs = closed ? n : n - 1;
  if (w == 1) {
    for (std::size_t i = 0; i < segs; ++i) thinLine(dc, s, pts[i], pts[(i + 1) % n]);
    return;
  }
  if (s.empty()) return;
  const double r = double(w) / 2;
  const Rect& c = s.clip();
  if (!idempotent(dc.rop2_)) {
    // Overlapping segment ends would apply the op twice: gather the coverage first, apply it once.
    Bitmap cover(c.width(), c.height(), PixelFormat::Indexed8);
    detail::Surface cs(cover, Rect{0, 0, c.width(), c.height()}, Rop2::CopyPen);
    const double ox = c.left, oy = c.top;
    for (std::size_t i = 0; i < segs; ++i) {
      const DevPt a = pts[i], b = pts[(i + 1) % n];
      wideSegment(cs, double(a.x) - ox, double(a.y) - oy, double(b.x) - ox, double(b.y) - oy, r, kWhite);
    }
    for (int y = 0; y < c.height(); ++y) {
      const std::uint8_t* row = cover.indexRow(y);
      for (int x = 0; x < c.width(); ++x)
        if (row[x]) s.plot(x + c.left, y + c.top, dc.pen_.color);
    }
    return;
  }
  for (std::size_t i = 0; i < segs; ++i) {
    const DevPt a = pts[i], b = pts[(i + 1) % n];
    // skip segments whose band misses the clip entirely
    if (double(std::max(a.x, b.x)) + r < c.left || double(std::min(a.x, b.x)) - r >= c.right ||
        double(std::max(a.y, b.y)) + r < c.top || double(std::min(a.y, b.y)) - r >= c.bottom)
      continue;
    wideSegment(s, double(a.x), double(a.y), double(b.x), double(b.y), r, dc.pen_.color);
  }
}

Point DC::moveTo(int x, int y) {
  const Point old = pos_;
  pos_ = {x, y};
  dashPhase_ = 0;
  return old;
}

void DC::lineTo(int x, int y) {
  const DevPt pts[2] = {Impl::dev(*this, pos_.x, pos_.y), Impl::dev(*this, x, y)};
  Impl::strokePath(*this, pts, false);
  pos_ = {x, y};
}

void DC::polyline(std::span<const Point> pts) {
  if (pts.size() < 2) return;
  // short paths (a figure's few corners) are mapped on the stack
  DevPt small[8];
  std::vector<DevPt> large;
  DevPt* d = small;
  if (pts.size() > std::size(small)) {
    large.resize(pts.size());
    d = large.data();
  }
  for (std::size_t i = 0; i < pts.size(); ++i) d[i] = Impl::dev(*this, pts[i].x, pts[i].y);
  const int phase = dashPhase_;
  dashPhase_ = 0;
  Impl::strokePath(*this, std::span<const DevPt>(d, pts.size()), false);
  dashPhase_ = phase;
}

}  // namespace paint
