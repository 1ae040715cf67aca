// Closed shapes and curves: polygons (alternate rule, top-left sampling), rectangles, ellipses and
// arcs (row spans of the ellipse, its one-pixel boundary, or a ring for wide pens), Bezier curves.
#include <algorithm>
#include <cmath>

#include "impl.h"

namespace paint {

using detail::i128;
using detail::i64;

// --- polygons

void DC::Impl::fillPolygons(DC& dc, std::span<const DevPt> pts, std::span<const int> counts, Color c) {
  detail::Surface s = surface(dc);
  if (s.empty()) return;
  struct Edge {
    i64 x0, y0, dx, dy, ytop, ybot;
  };  // oriented downwards: dy > 0
  std::vector<Edge> edges;
  std::size_t base = 0;
  for (int count : counts) {
    if (count < 0 || base + std::size_t(count) > pts.size()) break;
    for (int i = 0; i < count; ++i) {
      DevPt a = pts[base + std::size_t(i)], b = pts[base + std::size_t((i + 1) % count)];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      edges.push_back({a.x, a.y, b.x - a.x, b.y - a.y, a.y, b.y});
    }
    base += std::size_t(count);
  }
  if (edges.empty()) return;
  const Rect& clip = s.clip();
  i64 ymin = edges[0].ytop, ymax = edges[0].ybot;
  for (const Edge& e : edges) {
    ymin = std::min(ymin, e.ytop);
    ymax = std::max(ymax, e.ybot);
  }
  ymin = std::max<i64>(ymin, clip.top);
  ymax = std::min<i64>(ymax, clip.bottom);
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.ytop < b.ytop; });
  std::vector<const Edge*> active;
  std::vector<i64> xs;
  std::size_t next = 0;
  for (i64 y = ymin; y < ymax; ++y) {
    while (next < edges.size() && edges[next].ytop <= y) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const Edge* e) { return e->ybot <= y; });
    xs.clear();
    for (const Edge* e : active) {
      if (e->ytop > y) continue;
      // first pixel at or right of the crossing: x0 + ceil((y - y0) * dx / dy)
      xs.push_back(e->x0 + i64(detail::ceilDiv(i128(y - e->y0) * e->dx, e->dy)));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) s.span(y, xs[i], xs[i + 1], c);
  }
}

void DC::polygon(std::span<const Point> pts) {
  const int n = int(pts.size());
  polyPolygon(pts, std::span<const int>(&n, 1));
}

void DC::polyPolygon(std::span<const Point> pts, std::span<const int> counts) {
  std::vector<DevPt> d;
  d.reserve(pts.size());
  for (const Point& p : pts) d.push_back(Impl::dev(*this, p.x, p.y));
  if (!brush_.null) Impl::fillPolygons(*this, d, counts, brush_.color);
  std::size_t base = 0;
  const int phase = dashPhase_;
  for (int count : counts) {
    if (count < 0 || base + std::size_t(count) > d.size()) break;
    if (count >= 2) {
      dashPhase_ = 0;
      Impl::strokePath(*this, std::span<const DevPt>(d.data() + base, std::size_t(count)), true);
    }
    base += std::size_t(count);
  }
  dashPhase_ = phase;
}

// --- rectangles

void DC::rectangle(int left, int top, int right, int bottom) {
  DevPt a = Impl::dev(*this, left, top), b = Impl::dev(*this, right, bottom);
  if (a.x > b.x) std::swap(a.x, b.x);
  if (a.y > b.y) std::swap(a.y, b.y);
  if (a.x == b.x || a.y == b.y) return;
  detail::Surface s = Impl::surface(*this);
  const i64 w = Impl::penDeviceWidth(*this);
  if (w == 0) {
    if (!brush_.null)
      for (i64 y = std::max<i64>(a.y, s.clip().top); y < std::min<i64>(b.y, s.clip().bottom); ++y)
        s.span(y, a.x, b.x, brush_.color);
    return;
  }
  if (!brush_.null)
    for (i64 y = std::max<i64>(a.y + 1, s.clip().top); y < std::min<i64>(b.y - 1, s.clip().bottom); ++y)
      s.span(y, a.x + 1, b.x - 1, brush_.color);
  // the outline runs along the outermost pixels, each pixel once
  const DevPt path[4] = {{a.x, a.y}, {b.x - 1, a.y}, {b.x - 1, b.y - 1}, {a.x, b.y - 1}};
  if (b.x - a.x == 1 || b.y - a.y == 1) {
    const DevPt line[2] = {path[0], {b.x - 1 + (b.x - a.x == 1 ? 0 : 1), b.y - 1 + (b.x - a.x == 1 ? 1 : 0)}};
    const int phase = dashPhase_;
    dashPhase_ = 0;
    Impl::strokePath(*this, line, false);
    dashPhase_ = phase;
    return;
  }
  const int phase = dashPhase_;
  dashPhase_ = 0;
  Impl::strokePath(*this, path, true);
  dashPhase_ = phase;
}

void DC::fillRect(const Rect& r, const Brush& b) {
  if (b.null) return;
  DevPt a = Impl::dev(*this, r.left, r.top), c = Impl::dev(*this, r.right, r.bottom);
  if (a.x > c.x) std::swap(a.x, c.x);
  if (a.y > c.y) std::swap(a.y, c.y);
  detail::Surface s(*target_, Impl::clipRect(*this), Rop2::CopyPen);
  for (i64 y = std::max<i64>(a.y, s.clip().top); y < std::min<i64>(c.y, s.clip().bottom); ++y)
    s.span(y, a.x, c.x, b.color);
}

// --- ellipses and arcs

namespace {

// The ellipse inscribed in the device box [l, r) x [t, b), sampled at pixel positions: centre and
// semi-axes in pixel coordinates (pixel x sits at x).
struct EllipseGeom {
  double cx, cy, a, b;
  EllipseGeom(i64 l, i64 t, i64 r, i64 bt, double grow = 0)
      : cx((double(l) + double(r)) / 2 - 0.5),
        cy((double(t) + double(bt)) / 2 - 0.5),
        a((double(r) - double(l)) / 2 + grow),
        b((double(bt) - double(t)) / 2 + grow) {}
  // Pixels [x0, x1) of row y inside the ellipse (closed); false when the row misses it.
  bool row(i64 y, i64& x0, i64& x1) const {
    if (a <= 0 || b <= 0) return false;
    const double d = double(y) - cy;
    const double q = (b - d) * (b + d);
    if (q < 0) return false;
    const double h = a * std::sqrt(q) / b;
    x0 = detail::ceilI(cx - h);
    x1 = detail::floorI(cx + h) + 1;
    return x0 < x1;
  }
};

// Which directions from the centre lie on the arc: from the start ray counter-clockwise on the
// screen (y down) to the end ray.
struct Sector {
  bool full = true, wide = false;  // wide: more than half a turn
  double sx = 1, sy = 0, ex = 1, ey = 0;
  Sector() = default;
  Sector(double sx_, double sy_, double ex_, double ey_) : sx(sx_), sy(sy_), ex(ex_), ey(ey_) {
    if (sx == 0 && sy == 0) sx = 1;
    if (ex == 0 && ey == 0) ex = 1;
    const double c = ccw(sx, sy, ex, ey), dot = sx * ex + sy * ey;
    full = c == 0 && dot > 0;
    wide = c < 0;
  }
  static double ccw(double ax, double ay, double bx, double by) { return ay * bx - ax * by; }
  // The pixels of [x0, x1) on row dy (relative to the centre) whose directions lie in the sector: at
  // most two sorted runs that neither overlap nor touch, so each pixel is drawn once.
  struct RowRuns {
    i64 lo[2], hi[2];
    int n = 0;
    void span(detail::Surface& s, i64 y, Color c) const {
      for (int k = 0; k < n; ++k) s.span(y, lo[k], hi[k], c);
    }
  };
  RowRuns row(i64 x0, i64 x1, double cx, double dyv) const {
    RowRuns r;
    if (x0 >= x1) return r;
    if (full) {
      r.lo[0] = x0;
      r.hi[0] = x1;
      r.n = 1;
      return r;
    }
    // ccw(s, p) >= 0 : s.y*(x - cx) - s.x*dy >= 0 ; ccw(p, e) >= 0 : dy*e.x - (x - cx)*e.y >= 0
    i64 a0, a1, b0, b1;
    half(x0, x1, sy, -sy * cx - sx * dyv, a0, a1);
    half(x0, x1, -ey, dyv * ex + cx * ey, b0, b1);
    auto push = [&r](i64 lo, i64 hi) {
      if (lo >= hi) return;
      r.lo[r.n] = lo;
      r.hi[r.n] = hi;
      ++r.n;
    };
    if (!wide) {
      push(std::max(a0, b0), std::min(a1, b1));
    } else if (a0 >= a1 || b0 >= b1) {
      push(a0, a1);
      push(b0, b1);
    } else {
      if (b0 < a0) {
        std::swap(a0, b0);
        std::swap(a1, b1);
      }
      if (b0 <= a1) push(a0, std::max(a1, b1));
      else {
        push(a0, a1);
        push(b0, b1);
      }
    }
    return r;
  }
  // Adds the pixels of [x0, x1) in the sector to the runs.
  void cut(detail::Runs& out, i64 x0, i64 x1, double cx, double dyv) const {
    const RowRuns r = row(x0, x1, cx, dyv);
    for (int k = 0; k < r.n; ++k) out.add(r.lo[k], r.hi[k]);
  }
  // [r0, r1) = {x in [x0, x1) : A*x + B >= 0}
  static void half(i64 x0, i64 x1, double A, double B, i64& r0, i64& r1) {
    r0 = x0;
    r1 = x1;
    auto f = [&](i64 x) { return A * double(x) + B >= 0; };
    // f is monotone in x, so a run whose ends agree lies wholly on one side: the common case for the
    // short pieces of an outline, which the boundary crosses on a few rows only
    if (x0 < x1) {
      const bool in0 = f(x0), in1 = f(x1 - 1);
      if (in0 == in1) {
        if (!in0) r1 = r0;
        return;
      }
    }
    if (A == 0) {
      if (B < 0) r1 = r0;
      return;
    }
    const double t = -B / A;
    if (A > 0) {
      i64 k = std::max(x0, std::min(x1, detail::ceilI(t)));
      while (k > x0 && f(k - 1)) --k;
      while (k < x1 && !f(k)) ++k;
      r0 = k;
    } else {
      i64 k = std::max(x0, std::min(x1, detail::floorI(t) + 1));
      while (k < x1 && f(k)) ++k;
      while (k > x0 && !f(k - 1)) --k;
      r1 = k;
    }
  }
};

// Draws the outline of the ellipse in the box (one pixel, or a ring for wide pens) restricted to the
// sector, and fills the interior with the brush when asked. Only rows inside the clip are visited.
void ellipseOutline(detail::Surface& s, i64 l, i64 t, i64 r, i64 b, i64 penWidth, Color pen, const Brush* brush,
                    const Sector& sector, bool caps) {
  const Rect& clip = s.clip();
  if (s.empty()) return;
  const EllipseGeom g(l, t, r, b);
  if (penWidth <= 1) {
    const i64 y0 = std::max<i64>(t, clip.top), y1 = std::min<i64>(b, clip.bottom);
    if (y0 >= y1) return;
    // The rows y0 - 1 .. y1 first, in a loop of their own: their square roots and divisions then
    // overlap instead of waiting on the branches of the drawing.
    struct Extent {
      i64 a, b;
    };
    thread_local std::vector<Extent> rows;
    rows.resize(std::size_t(y1 - y0 + 2));
    for (i64 y = y0 - 1; y <= y1; ++y) {
      Extent& e = rows[std::size_t(y - (y0 - 1))];
      if (!(y >= t && g.row(y, e.a, e.b))) e.a = e.b = 0;
    }
    for (i64 y = y0; y < y1; ++y) {
      const Extent& ep = rows[std::size_t(y - y0)];
      const Extent& ec = rows[std::size_t(y - y0 + 1)];
      const Extent& en = rows[std::size_t(y - y0 + 2)];
      const i64 pa = ep.a, pb = ep.b, ca = ec.a, cb = ec.b, na = en.a, nb = en.b;
      const bool hp = pa < pb, hc = ca < cb, hn = na < nb;
      if (hc) {
        // interior: pixels whose four neighbours are all in the ellipse
        i64 ia = ca + 1, ib = cb - 1;
        if (hp) {
          ia = std::max(ia, pa);
          ib = std::min(ib, pb);
        } else ib = ia;
        if (hn) {
          ia = std::max(ia, na);
          ib = std::min(ib, nb);
        } else ib = ia;
        if (brush && ia < ib) s.span(y, ia, ib, brush->color);
        if (penWidth == 1) {
          // one or two pieces of outline, apart by the interior
          const double dy = double(y) - g.cy;
          if (ia < ib) {
            sector.row(ca, ia, g.cx, dy).span(s, y, pen);
            sector.row(ib, cb, g.cx, dy).span(s, y, pen);
          } else {
            sector.row(ca, cb, g.cx, dy).span(s, y, pen);
          }
        }
      }
    }
    return;
  }
  // wide pen: ring between the ellipses grown and shrunk by half the width
  const double half = double(penWidth) / 2;
  const EllipseGeom outer(l, t, r, b, half), inner(l, t, r, b, -half);
  detail::Runs runs;  // the ring's pieces and the caps may overlap
  const i64 y0 = std::max<i64>(detail::ceilI(outer.cy - outer.b), clip.top);
  const i64 y1 = std::min<i64>(detail::floorI(outer.cy + outer.b) + 1, clip.bottom);
  // arc ends for round caps
  double e0x = 0, e0y = 0, e1x = 0, e1y = 0;
  const bool withCaps = caps && !sector.full;
  if (withCaps) {
    auto onEllipse = [&](double dx, double dy, double& px, double& py) {
      const double k = 1 / std::sqrt((dx / g.a) * (dx / g.a) + (dy / g.b) * (dy / g.b));
      px = g.cx + dx * k;
      py = g.cy + dy * k;
    };
    onEllipse(sector.sx, sector.sy, e0x, e0y);
    onEllipse(sector.ex, sector.ey, e1x, e1y);
  }
  for (i64 y = y0; y < y1; ++y) {
    i64 oa, ob, ia = 0, ib = 0;
    if (!outer.row(y, oa, ob)) continue;
    const bool hasInner = inner.row(y, ia, ib);
    if (brush && hasInner) s.span(y, ia, ib, brush->color);
    runs.clear();
    const double dy = double(y) - g.cy;
    if (hasInner) {
      sector.cut(runs, oa, ia, g.cx, dy);
      sector.cut(runs, ib, ob, g.cx, dy);
    } else sector.cut(runs, oa, ob, g.cx, dy);
    if (withCaps) {
      for (int k = 0; k < 2; ++k) {
        const double px = k ? e1x : e0x, py = k ? e1y : e0y;
        const double d = double(y) - py, h2 = half * half - d * d;
        if (h2 >= 0) {
          const double h = std::sqrt(h2);
          runs.add(detail::ceilI(px - h), detail::ceilI(px + h));
        }
      }
    }
    for (int k = 0; k < runs.n; ++k) s.span(y, runs.lo[k], runs.hi[k], pen);
  }
}

}  // namespace

void DC::ellipse(int left, int top, int right, int bottom) {
  DevPt a = Impl::dev(*this, left, top), b = Impl::dev(*this, right, bottom);
  if (a.x > b.x) std::swap(a.x, b.x);
  if (a.y > b.y) std::swap(a.y, b.y);
  if (a.x == b.x || a.y == b.y) return;
  detail::Surface s = Impl::surface(*this);
  const i64 w = Impl::penDeviceWidth(*this);
  const Brush* brush = brush_.null ? nullptr : &brush_;
  if (w == 0) {
    if (!brush) return;
    const EllipseGeom g(a.x, a.y, b.x, b.y);
    for (i64 y = std::max<i64>(a.y, s.clip().top); y < std::min<i64>(b.y, s.clip().bottom); ++y) {
      i64 x0, x1;
      if (g.row(y, x0, x1)) s.span(y, x0, x1, brush->color);
    }
    return;
  }
  ellipseOutline(s, a.x, a.y, b.x, b.y, w, pen_.color, brush, Sector(), false);
}

void DC::arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  DevPt a = Impl::dev(*this, left, top), b = Impl::dev(*this, right, bottom);
  if (a.x > b.x) std::swap(a.x, b.x);
  if (a.y > b.y) std::swap(a.y, b.y);
  if (a.x == b.x || a.y == b.y) return;
  const i64 w = Impl::penDeviceWidth(*this);
  if (w == 0) return;
  const EllipseGeom g(a.x, a.y, b.x, b.y);
  const DevPt ps = Impl::dev(*this, xs, ys), pe = Impl::dev(*this, xe, ye);
  double sx = double(ps.x) - g.cx, sy = double(ps.y) - g.cy, ex = double(pe.x) - g.cx, ey = double(pe.y) - g.cy;
  if (arcDirection_ == ArcDirection::Clockwise) {
    std::swap(sx, ex);
    std::swap(sy, ey);
  }
  detail::Surface s = Impl::surface(*this);
  ellipseOutline(s, a.x, a.y, b.x, b.y, w, pen_.color, nullptr, Sector(sx, sy, ex, ey), true);
}

// --- Bezier curves

namespace {

struct BezierFlattener {
  double left, top, right, bottom;  // clip grown by the pen
  std::vector<DevPt>* out;
  void emit(double x, double y) {
    const DevPt p{detail::floorI(x + 0.5), detail::floorI(y + 0.5)};
    if (out->empty() || !(out->back() == p)) out->push_back(p);
  }
  void run(const double* x, const double* y, int depth) {
    const double minx = std::min({x[0], x[1], x[2], x[3]}), maxx = std::max({x[0], x[1], x[2], x[3]});
    const double miny = std::min({y[0], y[1], y[2], y[3]}), maxy = std::max({y[0], y[1], y[2], y[3]});
    // a piece wholly outside the clip only has to end in the right place
    if (maxx < left || minx > right || maxy < top || miny > bottom) {
      emit(x[3], y[3]);
      return;
    }
    // flat enough when both control points are within a quarter pixel of the chord
    const double dx = x[3] - x[0], dy = y[3] - y[0];
    const double len2 = dx * dx + dy * dy;
    auto dist2 = [&](int i) {
      if (len2 == 0) return (x[i] - x[0]) * (x[i] - x[0]) + (y[i] - y[0]) * (y[i] - y[0]);
      const double c = (x[i] - x[0]) * dy - (y[i] - y[0]) * dx;
      return c * c / len2;
    };
    if (depth >= 24 || (dist2(1) <= 0.0625 && dist2(2) <= 0.0625)) {
      emit(x[3], y[3]);
      return;
    }
    double lx[4], ly[4], rx[4], ry[4];
    const double x01 = (x[0] + x[1]) / 2, y01 = (y[0] + y[1]) / 2, x12 = (x[1] + x[2]) / 2, y12 = (y[1] + y[2]) / 2;
    const double x23 = (x[2] + x[3]) / 2, y23 = (y[2] + y[3]) / 2;
    const double xa = (x01 + x12) / 2, ya = (y01 + y12) / 2, xb = (x12 + x23) / 2, yb = (y12 + y23) / 2;
    const double xm = (xa + xb) / 2, ym = (ya + yb) / 2;
    lx[0] = x[0];
    ly[0] = y[0];
    lx[1] = x01;
    ly[1] = y01;
    lx[2] = xa;
    ly[2] = ya;
    lx[3] = xm;
    ly[3] = ym;
    rx[0] = xm;
    ry[0] = ym;
    rx[1] = xb;
    ry[1] = yb;
    rx[2] = x23;
    ry[2] = y23;
    rx[3] = x[3];
    ry[3] = y[3];
    run(lx, ly, depth + 1);
    run(rx, ry, depth + 1);
  }
};

}  // namespace

void DC::polyBezier(std::span<const Point> pts) {
  if (pts.size() < 4 || (pts.size() - 1) % 3 != 0) return;
  const i64 w = Impl::penDeviceWidth(*this);
  if (w == 0) return;
  std::vector<DevPt> d;
  const Rect c = Impl::clipRect(*this);
  const double grow = double(w) + 2;
  BezierFlattener f{c.left - grow, c.top - grow, c.right + grow, c.bottom + grow, &d};
  const DevPt p0 = Impl::dev(*this, pts[0].x, pts[0].y);
  d.push_back(p0);
  for (std::size_t i = 0; i + 3 < pts.size(); i += 3) {
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) {
      const DevPt p = Impl::dev(*this, pts[i + std::size_t(k)].x, pts[i + std::size_t(k)].y);
      x[k] = double(p.x);
      y[k] = double(p.y);
    }
    f.run(x, y, 0);
  }
  if (d.size() < 2) return;
  const int phase = dashPhase_;
  dashPhase_ = 0;
  Impl::strokePath(*this, d, false);
  dashPhase_ = phase;
}

}  // namespace paint
