// Lines: one-pixel lines by exact integer stepping (the end point excluded), wide lines as filled
// capsules. Both walk only the part inside the clip, so the cost follows the visible pixels.
//
// Sections, in order:
//   dash patterns and the stepping helpers            dashPattern, firstTrue, idempotent
//   one-pixel lines                                    penDeviceWidth, penStyled, thinLine
//   round dots                                         linearRange, disk
//   wide segments stepped in fixed point               penEnds, SteppedSegment, steppedRows
//   wide segments, general and whole-number cases      wideSegment, wideSegmentWhole
//   paths and the DC's public line calls               strokePath, moveTo, lineTo, polyline...
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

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

namespace {
// The round ends of pens up to kEndPens pixels wide, at whole-row offsets d from a whole-pixel
// centre cx: the row formula's span [ceil(cx - h), ceil(cx + h)), h = sqrt(r^2 - d^2), is
// cx + [lo[d], hi[d]). For |cx| <= 2^24 the subtraction rounds by less than 2^-28, which cannot
// carry cx - h across a whole number unless h is that near one without being one; a pen with such
// a chord has no table. The table runs over -kEndReach <= d <= kEndReach; past w / 2 its entries
// add nothing to a row (kNoEnd and -kNoEnd, beyond any pixel the stepped rows reach).
constexpr int kEndPens = 64, kEndReach = kEndPens / 2 + 1;
constexpr i64 kNoEnd = i64(3) << 29;
struct PenEnds {
  bool usable = false;
  std::int32_t lo[2 * kEndReach + 1] = {}, hi[2 * kEndReach + 1] = {};
};
const PenEnds* penEnds(i64 w) {
  static const std::vector<PenEnds> table = [] {
    std::vector<PenEnds> t(kEndPens + 1);
    for (int w = 1; w <= kEndPens; ++w) {
      const double rr = double(w) / 2;
      PenEnds& e = t[std::size_t(w)];
      e.usable = true;
      for (int d = -kEndReach; d <= kEndReach; ++d) {
        e.lo[d + kEndReach] = std::int32_t(kNoEnd);
        e.hi[d + kEndReach] = -std::int32_t(kNoEnd);
      }
      for (int d = 0; d <= w / 2; ++d) {
        const double dd = double(d);
        const double h = std::sqrt(rr * rr - dd * dd);  // as the row formula computes it
        const double f = h - std::floor(h);
        if (f != 0 && (f < 0x1p-20 || f > 1 - 0x1p-20)) e.usable = false;
        e.lo[kEndReach + d] = e.lo[kEndReach - d] = std::int32_t(detail::ceilI(-h));
        e.hi[kEndReach + d] = e.hi[kEndReach - d] = std::int32_t(detail::ceilI(h));
      }
    }
    return t;
  }();
  if (w < 1 || w > kEndPens) return nullptr;
  const PenEnds& e = table[std::size_t(w)];
  return e.usable ? &e : nullptr;
}

// One segment's rows stepped in 32.32 fixed point: the band's two side edges and two end lines,
// each with its exact division for the rows where the stepped value is within its error bound
// of a whole pixel. Everything is a local of one plain loop, so the rows cost a few additions.
struct SteppedSegment {
  // the exact formula's divisions: the side edges (num - sideB(y)) / a1, the end lines
  // (end - endB(y)) / ddx, written as it computes them
  double numLo, numHi, endLo, endHi, a1, ddx, ddy, x0, y0;
  double sideAt(double num, i64 y) const { return (num - (ddx * (double(y) - y0) + ddy * x0)) / a1; }
  double endAt(double end, i64 y) const { return (end - (ddy * (double(y) - y0) - ddx * x0)) / ddx; }
  // the stepped edges at row ya, their steps, the error bound at the last row (which holds for
  // every row: it grows by one unit a row); the rows ya <= ma <= mb <= yb
  i64 pf, qf, ef, ff, sf, tf, eps;
  i64 ya, ma, mb, yb;
  i64 cx0, cy0, cx1, cy1, rf;  // the round ends' centres and their last row offset
  const PenEnds* ends;
  i64 topX, topY, bottomX, bottomY;  // the same ends by row
  bool twoEnds;                      // both round ends reach the rows near either end
  // An end line's x in a row is a quotient of whole numbers with the denominator ddx (below 2^53
  // where the ends are whole and below 2^24), computed correctly rounded: a whole number, or at
  // least 1 / |ddx| from one. While that is more than the error bound of the stepped value, one
  // in doubt is the whole number it is near.
  bool endsNearest;
};

// Up to 8 pixels, the usual rows of a wide line, in two overlapping stores; longer ones in a loop.
// A segment's middle rows all have one of two lengths, so the branch goes the same way.
inline void fillRow(std::uint32_t* p, i64 n, std::uint32_t v) {
  const std::uint32_t four[4] = {v, v, v, v};
  if (n >= 4 && n <= 8) {
    std::memcpy(p, four, 16);
    std::memcpy(p + (n - 4), four, 16);
    return;
  }
  detail::fillPixels(p, n, v);
}

// The exact divisions, out of line: they are the rare case, and the loops keep their state in
// registers around the call.
[[gnu::noinline, gnu::cold]] i64 exactSide(const SteppedSegment& g, double num, i64 y) {
  return detail::ceilI(g.sideAt(num, y));
}
[[gnu::noinline, gnu::cold]] i64 exactEnd(const SteppedSegment& g, double end, i64 y) {
  return detail::ceilI(g.endAt(end, y));
}
[[gnu::noinline, gnu::cold]] bool exactAtMost(const SteppedSegment& g, double side, double end, bool sideFirst, i64 y) {
  return sideFirst ? g.sideAt(side, y) <= g.endAt(end, y) : g.endAt(end, y) <= g.sideAt(side, y);
}

constexpr std::uint64_t kFrac = (std::uint64_t(1) << 32) - 1;
// a stepped value within eps of a whole number is left to the exact division
inline bool doubtful(i64 f, i64 eps) {
  return ((std::uint64_t(f) + std::uint64_t(eps)) & kFrac) <= 2 * std::uint64_t(eps);
}
inline i64 ceilOf(i64 f) { return (f + i64(kFrac)) >> 32; }

// A row near an end: the band between its side edges and end lines, where those do not cross,
// joined with the round ends; this form takes the exact divisions wherever a stepped value is in
// doubt. Returns false for an empty row.
struct Span {
  i64 left, right;
};
[[gnu::noinline]] Span capSpanExact(const SteppedSegment& g, i64 y, i64 pf, i64 qf, i64 ef, i64 ff, i64 eps) {
  i64 left = INT64_MAX, right = INT64_MIN;
  // the left side edge at most the right end line, the left end line at most the right side edge
  const bool open1 = pf < ff - 2 * eps || (pf <= ff + 2 * eps && exactAtMost(g, g.numLo, g.endHi, true, y));
  const bool open2 = ef < qf - 2 * eps || (ef <= qf + 2 * eps && exactAtMost(g, g.numHi, g.endLo, false, y));
  if (open1 && open2) {
    left = std::max(doubtful(pf, eps) ? exactSide(g, g.numLo, y) : ceilOf(pf),
                    doubtful(ef, eps) ? exactEnd(g, g.endLo, y) : ceilOf(ef));
    right = std::min(doubtful(qf, eps) ? exactSide(g, g.numHi, y) : ceilOf(qf),
                     doubtful(ff, eps) ? exactEnd(g, g.endHi, y) : ceilOf(ff));
  }
  const i64 d0 = y - g.cy0, d1 = y - g.cy1;
  if (std::llabs(d0) <= g.rf) {
    left = std::min<i64>(left, g.cx0 + g.ends->lo[kEndReach + d0]);
    right = std::max<i64>(right, g.cx0 + g.ends->hi[kEndReach + d0]);
  }
  if (std::llabs(d1) <= g.rf) {
    left = std::min<i64>(left, g.cx1 + g.ends->lo[kEndReach + d1]);
    right = std::max<i64>(right, g.cx1 + g.ends->hi[kEndReach + d1]);
  }
  return {left, right};
}

// Where the stepped rows go: straight into the rows of a true-colour picture, or through the
// surface. Middle rows are never empty; cap rows may be empty and long.
struct DirectRows {
  std::uint32_t* base;
  i64 stride;
  std::uint32_t colour;
  static constexpr bool kDirect = true;
  void middle(i64 y, i64 a, i64 b) const { fillRow(base + y * stride + a, b - a, colour); }
  void cap(i64 y, i64 a, i64 b) const { detail::fillPixels(base + y * stride + a, b - a, colour); }
};
struct SurfaceRows {
  detail::Surface& s;
  Color c;
  static constexpr bool kDirect = false;
  void middle(i64 y, i64 a, i64 b) const { s.span(y, a, b, c); }
  void cap(i64 y, i64 a, i64 b) const { s.span(y, a, b, c); }
};

// Middle rows of 4 to 8 pixels, written while neither edge is in doubt (two overlapping stores, no
// test of the length); returns how many. Out of line, so that its few values stay in registers.
[[gnu::noinline]] i64 shortRows(std::uint32_t* row, i64 stride, i64 count, i64 p, i64 q, i64 step, i64 up,
                                std::uint32_t doubt, std::uint32_t colour) {
  const std::uint32_t four[4] = {colour, colour, colour, colour};
  i64 k = 0;
  for (; k < count; ++k, row += stride, p += step, q += step) {
    if ((std::uint32_t(p) <= doubt) | (std::uint32_t(q) <= doubt)) break;
    std::memcpy(row + ((p + up) >> 32), four, 16);
    std::memcpy(row + ((q + up) >> 32) - 4, four, 16);
  }
  return k;
}

// The rows near one end, ya..ma or mb..yb. Every stepped value carries the bias eps, so that it is
// in doubt when its low 32 bits are at most 2 eps; (v + up) >> 32 is then its ceiling and
// (v + half) >> 32 the nearest whole number. With kTwoEnds both round ends may reach the rows,
// else only the end (nx, ny) near them. Out of line, so that its values stay in registers.
template <bool kTwoEnds, class Out>
[[gnu::noinline]] void capRows(const SteppedSegment& g, const Out& out, i64 y, i64 yEnd, i64 p, i64 q, i64 e, i64 f,
                               i64 nx, i64 ny) {
  const i64 eps = g.eps, e2 = 2 * eps, sf = g.sf, tf = g.tf;
  const std::uint64_t window = 2 * std::uint64_t(e2);  // |u - v| <= 2 eps as one unsigned comparison
  const std::uint32_t doubt = std::uint32_t(e2);
  const i64 up = i64(kFrac) - eps, half = (i64(1) << 31) - eps;
  const std::int32_t* const lo = g.ends->lo + kEndReach;
  const std::int32_t* const hi = g.ends->hi + kEndReach;
  const i64 stop = g.rf + 1;
  for (; y < yEnd; ++y, p += sf, q += sf, e += tf, f += tf) {
    // the band is open where the left side edge is left of the right end line and the left end
    // line left of the right side edge; within 2 eps of either the exact comparison decides
    const i64 c1 = p - f, c2 = e - q;
    if (!g.endsNearest || (std::uint64_t(c1 + e2) <= window) | (std::uint64_t(c2 + e2) <= window) |
                              (std::uint32_t(p) <= doubt) | (std::uint32_t(q) <= doubt)) [[unlikely]] {
      const Span span = capSpanExact(g, y, p - eps, q - eps, e - eps, f - eps, eps);
      if (span.left < span.right) out.cap(y, span.left, span.right);
      continue;
    }
    i64 l = kNoEnd, r = -kNoEnd;
    if ((c1 < 0) & (c2 < 0)) {
      const i64 endLeft = (e + (std::uint32_t(e) <= doubt ? half : up)) >> 32;
      const i64 endRight = (f + (std::uint32_t(f) <= doubt ? half : up)) >> 32;
      l = std::max((p + up) >> 32, endLeft);
      r = std::min((q + up) >> 32, endRight);
    }
    if constexpr (kTwoEnds) {
      const i64 d0 = std::clamp(y - g.cy0, -stop, stop), d1 = std::clamp(y - g.cy1, -stop, stop);
      l = std::min(l, std::min<i64>(g.cx0 + lo[d0], g.cx1 + lo[d1]));
      r = std::max(r, std::max<i64>(g.cx0 + hi[d0], g.cx1 + hi[d1]));
    } else {
      l = std::min<i64>(l, nx + lo[y - ny]);
      r = std::max<i64>(r, nx + hi[y - ny]);
    }
    if (l < r) out.cap(y, l, r);
  }
}

// The rows of one segment: near its ends the band with its end lines and round ends, between them
// the band's two side edges.
template <class Out>
void steppedRows(const SteppedSegment& g, Out out) {
  const i64 eps = g.eps;
  const std::uint32_t doubt = std::uint32_t(2 * eps);
  const i64 up = i64(kFrac) - eps;
  i64 p = g.pf + eps, q = g.qf + eps, e = g.ef + eps, f = g.ff + eps;
  const i64 sf = g.sf, tf = g.tf, ma = g.ma, mb = g.mb;
  i64 y = g.ya;
  if (g.twoEnds) capRows<true>(g, out, y, ma, p, q, e, f, 0, 0);
  else capRows<false>(g, out, y, ma, p, q, e, f, g.topX, g.topY);
  p += (ma - y) * sf;
  q += (ma - y) * sf;
  y = ma;
  // Middle rows: their distance is fixed, so a row not in doubt has one of two lengths; rows of 4
  // to 8 pixels are then two stores with no test of the length.
  auto exactRow = [&g, &out, doubt, up](i64 y, i64 p, i64 q) {
    const i64 l = std::uint32_t(p) <= doubt ? exactSide(g, g.numLo, y) : (p + up) >> 32;
    const i64 r = std::uint32_t(q) <= doubt ? exactSide(g, g.numHi, y) : (q + up) >> 32;
    out.middle(y, l, r);
  };
  const i64 gap = q - p;
  if constexpr (Out::kDirect) {
    if ((gap >> 32) >= 4 && ((gap + i64(kFrac)) >> 32) <= 8) {
      while (y < mb) {
        const i64 k = shortRows(out.base + y * out.stride, out.stride, mb - y, p, q, sf, up, doubt, out.colour);
        y += k;
        p += k * sf;
        q += k * sf;
        if (y == mb) break;
        exactRow(y, p, q);
        ++y;
        p += sf;
        q += sf;
      }
    }
  }
  for (; y < mb; ++y) {
    if ((std::uint32_t(p) <= doubt) | (std::uint32_t(q) <= doubt)) [[unlikely]]
      exactRow(y, p, q);
    else out.middle(y, (p + up) >> 32, (q + up) >> 32);
    p += sf;
    q += sf;
  }
  e += (mb - g.ya) * tf;  // the end lines matter only near the ends
  f += (mb - g.ya) * tf;
  if (g.twoEnds) capRows<true>(g, out, mb, g.yb, p, q, e, f, 0, 0);
  else capRows<false>(g, out, mb, g.yb, p, q, e, f, g.bottomX, g.bottomY);
}

}  // namespace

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
  if (ya >= yb) return;
  // Rows more than r + 1 away from both ends meet neither round end nor the end lines across the
  // band (a band edge meets the end line within r * |cos| rows of the end): there the span is the
  // band's own.
  const double yLow = std::min(y0, y1) + r + 1, yHigh = std::max(y0, y1) - r - 1;
  const i64 ma = std::clamp<i64>(detail::ceilI(yLow), ya, yb);
  const i64 mb = std::clamp<i64>(detail::floorI(yHigh) + 1, ma, yb);
  const double bandLo = -r * len, bandHi = r * len, a1 = -ddy;
  // The exact row formula: the band |cross| <= r*len, 0 <= dot <= len^2 (both linear in x), joined
  // with the round ends. The edges below are its divisions, written as it computes them.
  const double numLo = a1 > 0 ? bandLo : bandHi, numHi = a1 > 0 ? bandHi : bandLo;
  auto sideB = [&](double Y) { return ddx * (Y - y0) + ddy * x0; };
  auto endB = [&](double Y) { return ddy * (Y - y0) - ddx * x0; };
  auto fullRow = [&](auto put, i64 y) {
    const double Y = double(y);
    double lo = INFINITY, hi = -INFINITY;
    double p, q, p2, q2;
    if (linearRange(a1, sideB(Y), bandLo, bandHi, p, q) && linearRange(ddx, endB(Y), 0, len2, p2, q2)) {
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
    if (lo <= hi) put(y, detail::ceilI(lo), detail::ceilI(hi));
  };

  auto middleRows = [&](auto put) {
    // a1 != 0 here: a horizontal segment has no middle rows. The edges are stepped from the first
    // middle row; an edge that comes within rounding distance of a whole pixel is recomputed by the
    // division, so the pixels are those of the exact formula.
    auto exactEdge = [&](double num, i64 y) { return detail::ceilI((num - sideB(double(y))) / a1); };
    const double Y0 = double(ma);
    const double b0 = sideB(Y0);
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
        put(y, left, right);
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
      put(y, left, right);
    }
  };

  // Copying into a true-colour picture with the whole width of the line inside the clip, the rows
  // are written straight; otherwise through the surface, which clips and applies the op.
  const bool direct =
      s.copiesRgb() && std::min(x0, x1) - r - 2 >= double(clip.left) && std::max(x0, x1) + r + 2 <= double(clip.right);
  auto draw = [&](auto put) {
    for (i64 y = ya; y < ma; ++y) fullRow(put, y);
    if (ma < mb) middleRows(put);
    for (i64 y = mb; y < yb; ++y) fullRow(put, y);
  };
  std::uint32_t* const base = direct ? s.rgbRow(0) : nullptr;
  const i64 stride = s.rgbStride();
  const std::uint32_t colour = c & 0x00FFFFFFu;
  draw([&](i64 y, i64 a, i64 b) {
    if (direct) detail::fillPixels(base + y * stride + a, b - a, colour);
    else s.span(y, a, b, c);
  });
}

// The usual case, whole end points below 2^24 and a slanted segment: every row from the four
// edges of the band stepped in 32.32 fixed point from row ya, and the round ends from a table.
// A stepped edge within its error bound of a whole pixel, or two edges that close, are left to
// the exact division. The seeds are products with the reciprocals (within a few units in the
// last place of the quotients); the bound allows a million times that, and the steps' rounding
// grows it by one unit a row. The rows and the formula's terms are those wideSegment computes,
// here from the whole numbers.
bool DC::Impl::wideSegmentWhole(detail::Surface& s, DevPt a, DevPt b, i64 w, Color c) {
  constexpr i64 kSmall = i64(1) << 24;
  constexpr double kOne = 4294967296.0, kReach = 1073741824.0;
  auto small = [](i64 v) { return v >= -kSmall && v <= kSmall; };
  const i64 dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 || dy == 0 || !small(a.x) || !small(a.y) || !small(b.x) || !small(b.y)) return false;
  const PenEnds* ends = penEnds(w);
  if (!ends) return false;
  const Rect& clip = s.clip();
  // ceil(y - r) is y - floor(r), and floor(y - r) is y - ceil(r)
  const i64 rDown = w / 2, rUp = (w + 1) / 2;
  const i64 yTop = std::min(a.y, b.y), yBottom = std::max(a.y, b.y);
  const i64 ya = std::max<i64>(yTop - rDown, clip.top), yb = std::min<i64>(yBottom + rUp, clip.bottom);
  if (ya >= yb) return true;
  const i64 ma = std::clamp<i64>(yTop + 1 + rUp, ya, yb), mb = std::clamp<i64>(yBottom - rUp, ma, yb);
  const double x0 = double(a.x), y0 = double(a.y), ddx = double(dx), ddy = double(dy), r = double(w) / 2;
  const double len2 = ddx * ddx + ddy * ddy, len = std::sqrt(len2);
  const double bandHi = r * len, a1 = -ddy;
  const double numLo = a1 > 0 ? -bandHi : bandHi, numHi = a1 > 0 ? bandHi : -bandHi;
  const double endLo = ddx > 0 ? 0 : len2, endHi = ddx > 0 ? len2 : 0;
  const double inv1 = 1 / a1, invx = 1 / ddx, Ya = double(ya), rows = double(yb - ya);
  const double sideStep = -ddx * inv1, endStep = -ddy * invx;
  const double sideB = ddx * (Ya - y0) + ddy * x0, endB = ddy * (Ya - y0) - ddx * x0;
  const double p0 = (numLo - sideB) * inv1, q0 = (numHi - sideB) * inv1;
  const double e0 = (endLo - endB) * invx, f0 = (endHi - endB) * invx;
  const double slack = 1e-9 * (1 + std::fabs(p0) + std::fabs(q0) + std::fabs(e0) + std::fabs(f0) +
                               (std::fabs(sideStep) + std::fabs(endStep)) * rows + std::fabs(bandHi * inv1) +
                               std::fabs(sideB * inv1) + std::fabs(len2 * invx) + std::fabs(endB * invx));
  auto inReach = [&](double v, double step) { return std::fabs(v) < kReach && std::fabs(v + rows * step) < kReach; };
  // (and the bound, 2^30 units and one a row, stays below 2^31)
  if (!(slack < 0.25 && inReach(p0, sideStep) && inReach(q0, sideStep) && inReach(e0, endStep) &&
        inReach(f0, endStep) && std::fabs(sideStep) < kReach && std::fabs(endStep) < kReach && rows < kReach / 2))
    return false;
  // (truncated: each seed and step is then within one unit, which the bound's 2 + 1 a row allows)
  const i64 eps = i64(slack * kOne) + 2 + (yb - ya);
  const SteppedSegment g{numLo,
                         numHi,
                         endLo,
                         endHi,
                         a1,
                         ddx,
                         ddy,
                         x0,
                         y0,
                         i64(p0 * kOne),
                         i64(q0 * kOne),
                         i64(e0 * kOne),
                         i64(f0 * kOne),
                         i64(sideStep * kOne),
                         i64(endStep * kOne),
                         eps,
                         ya,
                         ma,
                         mb,
                         yb,
                         a.x,
                         a.y,
                         b.x,
                         b.y,
                         rDown,
                         ends,
                         a.y < b.y ? a.x : b.x,
                         yTop,
                         a.y < b.y ? b.x : a.x,
                         yBottom,
                         yBottom - yTop <= w,
                         std::fabs(ddx) * (double(eps + 1) * 0x1p-31 + 0x1p-22) < 0.5};
  // the whole width of the line inside the clip: the rows are written straight
  const i64 xLeft = std::min(a.x, b.x), xRight = std::max(a.x, b.x);
  if (s.copiesRgb() && xLeft - 2 - clip.left >= rUp && clip.right - xRight - 2 >= rUp)
    steppedRows(g, DirectRows{s.rgbRow(0), s.rgbStride(), c & 0x00FFFFFFu});
  else steppedRows(g, SurfaceRows{s, c});
  return true;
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
      if (!wideSegmentWhole(cs, DevPt{a.x - c.left, a.y - c.top}, DevPt{b.x - c.left, b.y - c.top}, w, kWhite))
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
    if (!wideSegmentWhole(s, a, b, w, dc.pen_.color))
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
