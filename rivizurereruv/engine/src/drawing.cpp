#include "rivizurereruv/drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace rivizurereruv {
namespace {

using paint::Point;

constexpr double kMinPixel = double(std::numeric_limits<std::int32_t>::min());
constexpr double kMaxPixel = double(std::numeric_limits<std::int32_t>::max());

const char* const kTooLarge = "Spirolaterála se při tomto přiblížení nevejde do rozsahu souřadnic obrázku.";

// Round half to even for |v| < 2^51 without a library call: adding 1.5 * 2^52 leaves no fraction bits.
constexpr double kRoundShift = 6755399441055744.0;
inline double roundHalfEven(double v) { return (v + kRoundShift) - kRoundShift; }

std::int32_t addPixel(std::int64_t a, std::int64_t b) {
  std::int64_t s = a + b;
  if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max())
    throw DrawError(kTooLarge);
  return std::int32_t(s);
}

using V = paint::PointD;
double cross(V u, V v) { return u.x * v.y - u.y * v.x; }
V midpoint(V a, V b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
V at(const SpiroState& s, std::size_t i) { return {s.Points[i].X, s.Points[i].Y}; }

struct Mapping {
  int ox, oy;
  double scale;
  Point arcPixel(V v) const { return mapRoundThenOffset(v.x, v.y, scale, ox, oy); }
  Point curvePixel(V v) const { return mapOffsetThenRound(v.x, v.y, scale, ox, oy); }
};

// One arc through A, B, C (from the ray towards B to the ray towards A).
void arcThrough(Canvas& canvas, const Mapping& m, V a, V b, V c) {
  V m1 = midpoint(a, b), d1{-(b.y - a.y), b.x - a.x};
  V m2 = midpoint(b, c), d2{-(c.y - b.y), c.x - b.x};
  double denom = cross(d1, d2);
  if (denom == 0) throw DrawError("Tři po sobě jdoucí body leží na přímce, oblouk jimi nelze vést.");
  double t = (cross(m2, d2) - cross(m1, d2)) / denom;
  V z = m1 + d1 * t;
  double r = std::hypot(a.x - z.x, a.y - z.y);
  if (!std::isfinite(r)) throw DrawError("Tři po sobě jdoucí body leží téměř na přímce, oblouk jimi nelze vést.");
  Point c1, c2;
  try {
    c1 = m.arcPixel(V{z.x + r, z.y + r});
    c2 = m.arcPixel(V{z.x - r, z.y - r});
  } catch (const DrawError&) {
    throw DrawError(
        "Tři po sobě jdoucí body leží téměř na přímce; oblouk jimi vedený se nevejde "
        "do rozsahu souřadnic obrázku.");
  }
  canvas.arc(c1, c2, m.arcPixel(b), m.arcPixel(a));
}

// Draws one flattened Bezier piece: about one line per pixel along the dominant axis.
template <class Eval>
void flattenPiece(Canvas& canvas, const Mapping& m, V s0, V s1, Eval eval) {
  bool xAxis = std::abs(s1.x - s0.x) > std::abs(s1.y - s0.y);
  double a0 = xAxis ? s0.x : s0.y, a1 = xAxis ? s1.x : s1.y;
  std::int64_t steps = std::abs(std::int64_t(roundPixel(m.scale * a1)) - std::int64_t(roundPixel(m.scale * a0)));
  double d = std::abs(m.scale * a1 - m.scale * a0);
  for (std::int64_t j = 1; j <= steps; ++j) canvas.lineTo(m.curvePixel(eval(double(j) / d)));
}

}  // namespace

void PaintCanvas::setPen(int width, paint::Color color) {
  paint::Pen pen;
  pen.style = paint::PenStyle::Solid;
  pen.width = width;
  pen.color = color;
  dc_.setPen(pen);
}

void PaintCanvas::setBrushColor(paint::Color color) { dc_.setBrush(paint::Brush::solid(color)); }

void PaintCanvas::arc(Point c1, Point c2, Point start, Point end) {
  dc_.arc(c1.x, c1.y, c2.x, c2.y, start.x, start.y, end.x, end.y);
}

std::int32_t roundPixel(double v) {
  if (!(v > kMinPixel - 1 && v < kMaxPixel + 1)) throw DrawError(kTooLarge);
  const double r = roundHalfEven(v);
  if (!(r >= kMinPixel && r <= kMaxPixel)) throw DrawError(kTooLarge);
  return std::int32_t(r);
}

Point mapRoundThenOffset(double x, double y, double scale, int offsetX, int offsetY) {
  return Point{addPixel(roundPixel(x * scale), offsetX), addPixel(roundPixel(y * scale), offsetY)};
}

Point mapOffsetThenRound(double x, double y, double scale, int offsetX, int offsetY) {
  return Point{roundPixel(x * scale + offsetX), roundPixel(y * scale + offsetY)};
}

void fitToPicture(SpiroState& s, int w, int h, int zoom) {
  double dx = s.MaxCorner.X - s.MinCorner.X;
  double dy = s.MaxCorner.Y - s.MinCorner.Y;
  if (!(dx > 0) || !(dy > 0) || !std::isfinite(dx) || !std::isfinite(dy))
    throw DrawError("Spirolaterála má nulovou šířku nebo výšku, a proto ji nelze přizpůsobit obrázku.");
  double scale = (double(h) / dy > double(w) / dx) ? 2.0 * zoom + (w - 100) / dx : 2.0 * zoom + (h - 100) / dy;
  if (scale < 0) scale = 1.0;
  if (!std::isfinite(scale)) throw DrawError(kTooLarge);
  std::int32_t ox = addPixel(w / 2, -std::int64_t(roundPixel((s.MaxCorner.X + s.MinCorner.X) / 2 * scale)));
  std::int32_t oy = addPixel(h / 2, -std::int64_t(roundPixel((s.MaxCorner.Y + s.MinCorner.Y) / 2 * scale)));
  // Every point lies in the box, so its corners bound the pixels of both mapping rules.
  mapRoundThenOffset(s.MinCorner.X, s.MinCorner.Y, scale, ox, oy);
  mapRoundThenOffset(s.MaxCorner.X, s.MaxCorner.Y, scale, ox, oy);
  mapOffsetThenRound(s.MinCorner.X, s.MinCorner.Y, scale, ox, oy);
  mapOffsetThenRound(s.MaxCorner.X, s.MaxCorner.Y, scale, ox, oy);
  s.Scale = scale;
  s.OffsetX = ox;
  s.OffsetY = oy;
}

bool isClosed(const SpiroState& s, double scale) {
  if (s.Points.size() < 2) return false;
  const TBod& first = s.Points.front();
  const TBod& last = s.Points.back();
  return roundPixel(last.X * scale) == roundPixel(first.X * scale) &&
         roundPixel(last.Y * scale) == roundPixel(first.Y * scale);
}

void KresliOblouk(const SpiroState& s, Canvas& canvas, int ox, int oy, double scale, DrawPacer* pacer) {
  const std::size_t L = s.Points.size();
  if (L < 3) return;
  Mapping m{ox, oy, scale};
  for (std::size_t i = 0; i + 2 < L; ++i) {
    arcThrough(canvas, m, at(s, i), at(s, i + 1), at(s, i + 2));
    if (pacer && !pacer->piece()) return;
  }
  if (isClosed(s, scale)) arcThrough(canvas, m, at(s, L - 2), at(s, L - 1), at(s, 1));
}

namespace {

// One coordinate of the box centres, v, fl(v + step), fl(fl(v + step) + step), ...: the rounded step d
// and how many steps from v the sum stays exact as v + i * d (0 when that cannot be vouched for). While
// v and its sums keep within one binade, every double there is a multiple of its ulp u, so each sum
// rounds v + step to v plus the multiple of u nearest to step: the same d every time, unless step lies
// half way between two multiples (a tie, rounded by the last bit of v).
struct Progression {
  double d = 0;
  std::int64_t steps = 0;
};

Progression progression(double v, double step, std::int64_t cap) {
  if (step == 0) return {0, cap};  // v + 0 is v (or +0 for -0, the same pixels)
  const double a = std::abs(v);
  if (!(a >= 0x1p-960 && a <= 0x1p960) || !std::isfinite(step)) return {};
  // u: the exponent bits of a, moved down 52 places (a is normal, and so is u)
  const double u =
      std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & 0x7FF0000000000000u) - (std::uint64_t(52) << 52));
  const double q = step * (1 / u);  // exact: 1 / u and the product are powers of two apart
  if (!(std::abs(q) < 0x1p52)) return {};
  const double fq = std::floor(q), frac = q - fq;
  if (frac == 0.5) return {};
  const double m = frac < 0.5 ? fq : fq + 1;
  const std::int64_t D = std::abs(std::int64_t(m)), W = std::int64_t(a * (1 / u));  // in units of u; W in [2^52, 2^53)
  Progression p{m * u, 0};
  if (D == 0) {
    // |step| < u / 2: every sum is v again, unless v is the binade's lowest value and the step points
    // down, into a finer grid
    if (W > (std::int64_t(1) << 52)) p.steps = cap;
    return p;
  }
  // The sum w + step lies within half a unit of w + d. Growing, |w + step| stays below 2^53 units while
  // |w| <= 2^53 - D - 1; shrinking, it stays at or above 2^52 while |w| >= 2^52 + D + 1.
  const bool grows = (m > 0) == (v > 0);
  const std::int64_t room = grows ? (std::int64_t(1) << 53) - D - 1 - W : W - ((std::int64_t(1) << 52) + D + 1);
  if (room >= 0) p.steps = std::min(cap, room / D + 1);
  return p;
}

// Whether a box of half-width r around v spans more than one pixel column (or row) once mapped.
struct BoxAxis {
  double r, scale;
  std::int64_t lo(double v) const { return std::int64_t(roundHalfEven((v - r) * scale)); }
  std::int64_t hi(double v) const { return std::int64_t(roundHalfEven((v + r) * scale)); }
  bool apart(double v) const { return lo(v) != hi(v); }
  // The first i in (i0, n) at which the rounded ends of the box at v + i * d differ from those at
  // i0, or n. Both ends move monotonically with i, so the first change is where the linear estimate
  // of either end's crossing of its next half pixel puts it, give or take a step; should rounding put
  // it further, gallop and bisect.
  std::int64_t nextChange(double v, double d, std::int64_t i0, std::int64_t n) const {
    const double move = d * scale;
    if (!(move != 0) || i0 + 1 >= n) return n;
    const double w0 = v + double(i0) * d;
    const std::int64_t l0 = lo(w0), h0 = hi(w0);
    auto same = [&](std::int64_t i) {
      const double w = v + double(i) * d;
      return lo(w) == l0 && hi(w) == h0;
    };
    const double half = move > 0 ? 0.5 : -0.5;
    const double tl = ((double(l0) + half) / scale + r - v) / d, th = ((double(h0) + half) / scale - r - v) / d;
    const double t = std::floor(std::min(tl, th)) + 1;
    std::int64_t c = t > double(i0 + 1) ? (t < double(n) ? std::int64_t(t) : n) : i0 + 1;
    for (int tries = 0; tries < 4; ++tries) {
      const bool before = c - 1 == i0 || same(c - 1), at = c == n || !same(c);
      if (before && at) return c;
      c += before ? 1 : -1;
    }
    std::int64_t good = i0, bad = n;
    for (std::int64_t stride = 1; i0 + stride < n; stride *= 2) {
      if (!same(i0 + stride)) {
        bad = i0 + stride;
        break;
      }
      good = i0 + stride;
    }
    while (bad - good > 1) {
      const std::int64_t mid = good + (bad - good) / 2;
      (same(mid) ? good : bad) = mid;
    }
    return bad;
  }
};

}  // namespace

void forEachSpanningBox(double x0, double y0, double sx, double sy, std::int64_t k, double r, double scale,
                        const std::function<void(std::int64_t j, double x, double y)>& visit) {
  // The centres are those of the repeated sum, found by runs of exact steps instead of one by one.
  const BoxAxis axis{r, scale};
  double x = x0, y = y0;
  Progression px = progression(x, sx, k), py = progression(y, sy, k);
  for (std::int64_t j = 0; j < k;) {
    const std::int64_t n = std::min(px.steps, py.steps);
    if (n == 0) {
      if (axis.apart(x) && axis.apart(y)) visit(j, x, y);
      x = x + sx;
      y = y + sy;
      ++j;
    } else {
      for (std::int64_t i = 0; i < n;) {
        const double xi = x + double(i) * px.d, yi = y + double(i) * py.d;
        const bool ax = axis.apart(xi), ay = axis.apart(yi);
        if (ax && ay) {
          visit(j + i, xi, yi);
          ++i;
          continue;
        }
        // no box is drawn before both axes can be apart again
        std::int64_t next = i + 1;
        if (!ax) next = std::max(next, axis.nextChange(x, px.d, i, n));
        if (!ay) next = std::max(next, axis.nextChange(y, py.d, i, n));
        i = next;
      }
      x = x + double(n) * px.d;
      y = y + double(n) * py.d;
      j += n;
    }
    // a coordinate whose run goes on keeps it; the other starts a new one where it now is
    const std::int64_t used = std::max<std::int64_t>(n, 1);
    px.steps = px.steps >= used ? px.steps - used : 0;
    py.steps = py.steps >= used ? py.steps - used : 0;
    if (px.steps == 0) px = progression(x, sx, k - j);
    if (py.steps == 0) py = progression(y, sy, k - j);
  }
}

void KresliObloucky(const SpiroState& s, Canvas& canvas, int style, int ox, int oy, double scale, DrawPacer* pacer) {
  const std::size_t L = s.Points.size();
  const std::int64_t n = s.SegmentCount;
  if (L < 2 || n <= 0) return;
  Mapping m{ox, oy, scale};
  bool towardsEnd = style == kVnejsiObloucky || style == kVlnovka;
  const bool wave = style == kVlnovka;
  const double r = std::hypot(s.Points[1].X - s.Points[0].X, s.Points[1].Y - s.Points[0].Y) / 2;
  // Below this every product rounds and takes its offset within 32 bits, so the mapping cannot fail.
  const double safe = kMaxPixel - 2 - std::max(std::abs(double(ox)), std::abs(double(oy)));
  for (std::size_t i = 0; i + 1 < L; ++i) {
    const V p = at(s, i), q = at(s, i + 1);
    const std::int64_t k = std::int64_t(i % std::size_t(n)) + 1;
    const V step = (q - p) / double(k);
    V c = p + step / 2;
    const Point mp = m.arcPixel(p), mq = m.arcPixel(q);
    auto half = [&](V centre, bool side) {
      Point c1 = m.arcPixel(V{centre.x - r, centre.y - r});
      Point c2 = m.arcPixel(V{centre.x + r, centre.y + r});
      if (side) canvas.arc(c1, c2, mq, mp);
      else canvas.arc(c1, c2, mp, mq);
    };
    const double reach = (std::max({std::abs(p.x), std::abs(q.x), std::abs(p.y), std::abs(q.y)}) + r) * scale;
    if (!(reach * (1 + 1e-9) + 1 < safe)) {
      // near the end of the pixel range: every box through the checked mapping
      for (std::int64_t j = 0; j < k; ++j) {
        half(c, towardsEnd);
        c = c + step;
        if (wave) towardsEnd = !towardsEnd;
      }
    } else {
      // Small figures make most boxes less than a pixel wide; a box whose corners round to one
      // column or one row holds no arc, so only the others go to the canvas.
      forEachSpanningBox(c.x, c.y, step.x, step.y, k, r, scale, [&](std::int64_t j, double x, double y) {
        half(V{x, y}, wave ? towardsEnd != bool(j & 1) : towardsEnd);
      });
      if (wave && (k & 1)) towardsEnd = !towardsEnd;
    }
    if (pacer && !pacer->piece(k)) return;
  }
}

void KresliKvadratKrivky(const SpiroState& s, Canvas& canvas, int ox, int oy, double scale, DrawPacer* pacer) {
  const std::size_t L = s.Points.size();
  if (L < 2) return;
  Mapping m{ox, oy, scale};
  canvas.moveTo(m.curvePixel(midpoint(at(s, 0), at(s, 1))));
  auto piece = [&](V s0, V k, V s1) {
    flattenPiece(canvas, m, s0, s1, [&](double t) {
      V q1 = s0 + (k - s0) * t;
      V q2 = k + (s1 - k) * t;
      return q1 + (q2 - q1) * t;
    });
    return !pacer || pacer->piece();  // whether the drawing goes on
  };
  for (std::size_t i = 0; i + 2 < L; ++i)
    if (!piece(midpoint(at(s, i), at(s, i + 1)), at(s, i + 1), midpoint(at(s, i + 1), at(s, i + 2)))) return;
  if (isClosed(s, scale))
    (void)piece(midpoint(at(s, L - 2), at(s, L - 1)), at(s, L - 1), midpoint(at(s, L - 1), at(s, 1)));
}

void KresliKubickeKrivky(const SpiroState& s, Canvas& canvas, int ox, int oy, double scale, DrawPacer* pacer) {
  const std::size_t L = s.Points.size();
  if (L < 2) return;
  Mapping m{ox, oy, scale};
  canvas.moveTo(m.curvePixel(midpoint(at(s, 0), at(s, 1))));
  if (L < 4) return;
  auto piece = [&](V s0, V k1, V k2, V s1) {
    flattenPiece(canvas, m, s0, s1, [&](double t) {
      V q1 = s0 + (k1 - s0) * t;
      V q2 = k1 + (k2 - k1) * t;
      V q3 = k2 + (s1 - k2) * t;
      V r1 = q1 + (q2 - q1) * t;
      V r2 = q2 + (q3 - q2) * t;
      return r1 + (r2 - r1) * t;
    });
    return !pacer || pacer->piece();  // whether the drawing goes on
  };
  const std::size_t last = (L - 4) / 2;
  for (std::size_t k = 0; k <= last; ++k)
    if (!piece(midpoint(at(s, 2 * k), at(s, 2 * k + 1)), at(s, 2 * k + 1), at(s, 2 * k + 2),
               midpoint(at(s, 2 * k + 2), at(s, 2 * k + 3))))
      return;
  if (isClosed(s, scale)) {
    const std::size_t mi = 2 * last + 2;
    (void)piece(midpoint(at(s, mi), at(s, mi + 1)), at(s, mi + 1), at(s, 0), midpoint(at(s, 0), at(s, 1)));
  }
}

DrawPacer::DrawPacer(const SpiroState& state, ComputeProgress& progress, std::int64_t total)
    : state_(state), progress_(progress) {
  progress_.start(total);
}

void DrawPacer::poll() {
  progress_.poll(done_);
  next_ = done_ + kDrawPollStride;
  if (state_.Interrupted) stopped_ = true;
}

std::int64_t stylePieces(const SpiroState& s, int style) {
  const std::int64_t L = std::int64_t(s.Points.size());
  if (L < 2) return 0;
  switch (style) {
    case kVnejsiObloucky:
    case kVnitrniObloucky:
    case kVlnovka: {
      // segment i draws (i mod n) + 1 small arcs
      const std::int64_t n = s.SegmentCount, segs = L - 1;
      if (n <= 0) return 0;
      const std::int64_t full = segs / n, rest = segs % n;
      return full * (n * (n + 1) / 2) + rest * (rest + 1) / 2;
    }
    default: return L;
  }
}

bool ActVykresli(SpiroState& s, Canvas& canvas, const DrawSettings& settings, ComputeProgress& progress) {
  if (s.Points.size() < 2) return true;
  const int w = canvas.width(), h = canvas.height();
  fitToPicture(s, w, h, settings.zoom);
  const double scale = s.Scale;
  const int ox = s.OffsetX, oy = s.OffsetY;
  const int last = s.lastIndex();
  const int startIndex = std::clamp(s.StartIndex, 0, last);
  const int endIndex = std::clamp(s.EndIndex, 0, last);
  auto pixel = [&](int i) {
    return mapRoundThenOffset(s.Points[std::size_t(i)].X, s.Points[std::size_t(i)].Y, scale, ox, oy);
  };

  if (s.StartIndex == 0) {
    canvas.setBrushColor(s.BackgroundColor);
    canvas.floodFillBorder(Point{w / 2, h / 2}, s.BackgroundColor);
  }

  std::vector<Point> bezier;
  if (settings.style == kBezier && s.Points.size() >= 4) {
    const std::size_t L = s.Points.size();
    const std::size_t count = L - ((L - 4) % 3);
    bezier.reserve(count);
    for (std::size_t i = 0; i < count; ++i) bezier.push_back(pixel(int(i)));
  }

  const std::int64_t passes = settings.innerLine ? 2 : 1;
  std::int64_t total = stylePieces(s, settings.style) * passes;
  if (settings.style == kUsecky) total = std::int64_t(endIndex - startIndex) + (settings.innerLine ? endIndex + 1 : 0);
  DrawPacer pacer(s, progress, total);

  auto drawStyle = [&](bool inner) {
    switch (settings.style) {
      case kUsecky:
        if (inner) {
          canvas.moveTo(pixel(0));
          for (int i = 0; i <= endIndex; ++i) {
            canvas.lineTo(pixel(i));
            if (!pacer.piece()) break;
          }
        } else {
          for (int i = startIndex + 1; i <= endIndex; ++i) {
            canvas.lineTo(pixel(i));
            if (!pacer.piece()) break;
          }
        }
        break;
      case kBezier:
        // in runs of whole pieces, each starting where the last ended: the same curves
        for (std::size_t from = 0; from + 1 < bezier.size();) {
          const std::size_t n = std::min<std::size_t>(bezier.size() - from, 3 * 1024 + 1);
          canvas.polyBezier(std::span<const Point>(bezier).subspan(from, n));
          if (!pacer.piece(std::int64_t(n - 1))) break;
          from += n - 1;
        }
        break;
      case kObloukoveUseky: KresliOblouk(s, canvas, ox, oy, scale, &pacer); break;
      case kVnejsiObloucky:
      case kVnitrniObloucky:
      case kVlnovka: KresliObloucky(s, canvas, settings.style, ox, oy, scale, &pacer); break;
      case kKvadratickeKrivky: KresliKvadratKrivky(s, canvas, ox, oy, scale, &pacer); break;
      case kKubickeKrivky: KresliKubickeKrivky(s, canvas, ox, oy, scale, &pacer); break;
      default: break;
    }
  };

  canvas.setPen(s.OuterWidth, s.OuterColor);
  canvas.moveTo(pixel(startIndex));
  drawStyle(false);
  if (settings.innerLine && !pacer.stopped()) {
    canvas.setPen(s.InnerWidth, s.InnerColor);
    drawStyle(true);
  }
  progress.finish();
  if (pacer.stopped()) return false;
  if (!s.SegmentMode) s.DrawingComplete = true;
  return true;
}

void ActVykresli(SpiroState& s, Canvas& canvas, const DrawSettings& settings) {
  ComputeProgress none;
  ActVykresli(s, canvas, settings, none);
}

}  // namespace rivizurereruv
