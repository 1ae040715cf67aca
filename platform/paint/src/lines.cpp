// Lines: one-pixel lines by exact integer stepping (the end point excluded), wide lines as filled
// capsules. Both walk only the part inside the clip, so the cost follows the visible pixels.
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
// a chord has no table.
constexpr int kEndPens = 64;
struct PenEnds {
  bool usable = false;
  i64 lo[kEndPens / 2 + 1] = {}, hi[kEndPens / 2 + 1] = {};
};
const PenEnds* penEnds(double r) {
  static const std::vector<PenEnds> table = [] {
    std::vector<PenEnds> t(kEndPens + 1);
    for (int w = 1; w <= kEndPens; ++w) {
      const double rr = double(w) / 2;
      PenEnds& e = t[std::size_t(w)];
      e.usable = true;
      for (int d = 0; d <= w / 2; ++d) {
        const double dd = double(d);
        const double h = std::sqrt(rr * rr - dd * dd);  // as the row formula computes it
        const double f = h - std::floor(h);
        if (f != 0 && (f < 0x1p-20 || f > 1 - 0x1p-20)) e.usable = false;
        e.lo[d] = detail::ceilI(-h);
        e.hi[d] = detail::ceilI(h);
      }
    }
    return t;
  }();
  const double w = r * 2;
  if (!(w >= 1 && w <= kEndPens) || w != std::floor(w)) return nullptr;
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
  // the stepped edges at row ya, their steps, the error bound; the rows ya <= ma <= mb <= yb
  i64 pf, qf, ef, ff, sf, tf, eps;
  i64 ya, ma, mb, yb;
  i64 cx0, cy0, cx1, cy1, rf;  // the round ends' centres and their last row offset
  const PenEnds* ends;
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
// joined with the round ends. Returns false for an empty row.
inline bool capSpan(const SteppedSegment& g, i64 y, i64 pf, i64 qf, i64 ef, i64 ff, i64 eps, i64& left, i64& right) {
  left = INT64_MAX;
  right = INT64_MIN;
  // the left side edge at most the right end line, the left end line at most the right side edge
  const bool open1 = pf < ff - 2 * eps || (pf <= ff + 2 * eps && exactAtMost(g, g.numLo, g.endHi, true, y));
  const bool open2 = ef < qf - 2 * eps || (ef <= qf + 2 * eps && exactAtMost(g, g.numHi, g.endLo, false, y));
  if (open1 && open2) {
    left = std::max(doubtful(pf, eps) ? exactSide(g, g.numLo, y) : ceilOf(pf),
                    doubtful(ef, eps) ? exactEnd(g, g.endLo, y) : ceilOf(ef));
    right = std::min(doubtful(qf, eps) ? exactSide(g, g.numHi, y) : ceilOf(qf),
                     doubtful(ff, eps) ? exactEnd(g, g.endHi, y) : ceilOf(ff));
  }
  const i64 d0 = std::llabs(y - g.cy0), d1 = std::llabs(y - g.cy1);
  if (d0 <= g.rf) {
    left = std::min(left, g.cx0 + g.ends->lo[d0]);
    right = std::max(right, g.cx0 + g.ends->hi[d0]);
  }
  if (d1 <= g.rf) {
    left = std::min(left, g.cx1 + g.ends->lo[d1]);
    right = std::max(right, g.cx1 + g.ends->hi[d1]);
  }
  return left < right;
}

template <class Out>
void steppedRows(const SteppedSegment& g, Out out) {
  i64 pf = g.pf, qf = g.qf, ef = g.ef, ff = g.ff, eps = g.eps;
  const i64 sf = g.sf, tf = g.tf, ma = g.ma, mb = g.mb, yb = g.yb;
  i64 y = g.ya, left, right;
  for (; y < ma; ++y) {
    if (capSpan(g, y, pf, qf, ef, ff, eps, left, right)) out(y, left, right);
    pf += sf;
    qf += sf;
    ef += tf;
    ff += tf;
    ++eps;
  }
  for (; y < mb; ++y) {
    left = ceilOf(pf);
    right = ceilOf(qf);
    if (doubtful(pf, eps)) [[unlikely]]
      left = exactSide(g, g.numLo, y);
    if (doubtful(qf, eps)) [[unlikely]]
      right = exactSide(g, g.numHi, y);
    out(y, left, right);
    pf += sf;
    qf += sf;
    ++eps;
  }
  ef += (mb - ma) * tf;  // the end lines matter only near the ends
  ff += (mb - ma) * tf;
  for (; y < yb; ++y) {
    if (capSpan(g, y, pf, qf, ef, ff, eps, left, right)) out(y, left, right);
    pf += sf;
    qf += sf;
    ef += tf;
    ff += tf;
    ++eps;
  }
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
  const double endLo = ddx > 0 ? 0 : len2, endHi = ddx > 0 ? len2 : 0;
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

  // The usual case, whole end points below 2^24 and a slanted segment: every row from the four
  // edges of the band stepped in 32.32 fixed point from row ya, and the round ends from a table.
  // A stepped edge within its error bound of a whole pixel, or two edges that close, are left to
  // the exact division. The seeds are products with the reciprocals (within a few units in the
  // last place of the quotients); the bound allows a million times that, and the steps' rounding
  // grows it by one unit a row.
  constexpr double kOne = 4294967296.0, kReach = 1073741824.0, kSmall = 16777216.0;
  auto whole = [](double v) { return std::fabs(v) <= kSmall && v == double(i64(v)); };
  const PenEnds* ends = a1 != 0 && ddx != 0 && whole(x0) && whole(y0) && whole(x1) && whole(y1) ? penEnds(r) : nullptr;
  const double inv1 = 1 / a1, invx = 1 / ddx, Ya = double(ya), rows = double(yb - ya);
  const double sideStep = -ddx * inv1, endStep = -ddy * invx;
  const double p0 = (numLo - sideB(Ya)) * inv1, q0 = (numHi - sideB(Ya)) * inv1;
  const double e0 = (endLo - endB(Ya)) * invx, f0 = (endHi - endB(Ya)) * invx;
  auto inReach = [&](double v, double step) { return std::fabs(v) < kReach && std::fabs(v + rows * step) < kReach; };
  const double slack = 1e-9 * (1 + std::fabs(p0) + std::fabs(q0) + std::fabs(e0) + std::fabs(f0) +
                               (std::fabs(sideStep) + std::fabs(endStep)) * rows + std::fabs(bandHi * inv1) +
                               std::fabs(sideB(Ya) * inv1) + std::fabs(len2 * invx) + std::fabs(endB(Ya) * invx));
  const bool stepped = ends && slack < 0.25 && inReach(p0, sideStep) && inReach(q0, sideStep) && inReach(e0, endStep) &&
                       inReach(f0, endStep) && std::fabs(sideStep) < kReach && std::fabs(endStep) < kReach;
  // Copying into a true-colour picture with the whole width of the line inside the clip, the rows
  // are written straight; otherwise through the surface, which clips and applies the op.
  const bool direct =
      s.copiesRgb() && std::min(x0, x1) - r - 2 >= double(clip.left) && std::max(x0, x1) + r + 2 <= double(clip.right);
  if (stepped) {
    // (truncated: each seed and step is then within one unit, which the bound's 2 + 1 a row allows)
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
                           i64(slack * kOne) + 2,
                           ya,
                           ma,
                           mb,
                           yb,
                           i64(x0),
                           i64(y0),
                           i64(x1),
                           i64(y1),
                           i64(r),
                           ends};
    if (direct) {
      std::uint32_t* const base = s.rgbRow(0);
      const i64 stride = s.rgbStride();
      const std::uint32_t colour = c & 0x00FFFFFFu;
      steppedRows(g, [base, stride, colour](i64 y, i64 a, i64 b) { fillRow(base + y * stride + a, b - a, colour); });
    } else {
      steppedRows(g, [&s, c](i64 y, i64 a, i64 b) { s.span(y, a, b, c); });
    }
    return;
  }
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
