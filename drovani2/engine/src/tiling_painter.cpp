#include "drovani2/tiling_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

#include "drovani2/picture_export.h"
#include "drovani2/run_bounds.h"

namespace drovani2 {

namespace {

inline int Trunc(double v) { return int(v); }  // toward zero, as the device context wants it
inline paint::Point Whole(const CVertex& v) { return {Trunc(v.x), Trunc(v.y)}; }
inline CVertex Lerp(const CVertex& from, const CVertex& to, double k) {
  return CVertex(from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k);
}
inline double Dist(const CVertex& p, const CVertex& q) { return std::hypot(p.x - q.x, p.y - q.y); }
inline double Cross(const CVertex& z, const CVertex& p, const CVertex& q) {
  return (p.x - z.x) * (q.y - z.y) - (p.y - z.y) * (q.x - z.x);
}

// The whole logical coordinates of one axis that reach the device range [first, last] when mapped
// as the device context maps them. A truncated extent [min, max] reaches it when max >= lo and
// min <= hi; lo > hi happens when one logical unit spans more than the range, and the test still
// holds then. The mapping of each axis is monotone (decreasing for a mirrored extent), so the
// bounds found by bisection are exact, whatever the extents, origins and rounding.
struct AxisWindow {
  std::int64_t lo, hi;
  bool Meets(int min, int max) const { return max >= lo && min <= hi; }
  bool Holds(int min, int max) const { return min >= lo && max <= hi; }
};

// The least int l for which pred(l) holds, pred being false and then true along the ints; one
// past INT_MAX when it never holds.
template <class Pred>
std::int64_t FirstTrue(Pred pred) {
  std::int64_t lo = std::numeric_limits<int>::min(), hi = std::int64_t(std::numeric_limits<int>::max()) + 1;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (pred(int(mid))) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

template <class Map>
AxisWindow VisibleAxis(Map map, int first, int last) {
  if (map(std::numeric_limits<int>::min()) <= map(std::numeric_limits<int>::max())) {
    // [min, max] maps onto [map(min), map(max)]
    return {FirstTrue([&](int l) { return map(l) >= first; }), FirstTrue([&](int l) { return map(l) > last; }) - 1};
  }
  // mirrored: [min, max] maps onto [map(max), map(min)]
  return {FirstTrue([&](int l) { return map(l) <= last; }), FirstTrue([&](int l) { return map(l) < first; }) - 1};
}

}  // namespace

struct TilingPainter::Tools {
  paint::Pen border, middle, redP2, greenP2, redP3, greenP3, null;
  paint::Brush fill1, fill2;
  int set = 2;
  bool fill = false, borders = false, middles = false;
  bool redConwayP2 = false, greenConwayP2 = false, redConwayP3 = false, greenConwayP3 = false;
  double phi = Phi();
  double f0 = 0, f1 = 0;  // P1 split factors
};

int TilingPainter::StripePenWidth(const CTriangle& first, double stripeWidth) {
  return Trunc(Dist(first.m_A, first.m_B) * stripeWidth * 0.006666666666666667);
}

void TilingPainter::OnDraw(paint::DC& dc, const paint::Rect& client, const Capture& capture) {
  std::unique_ptr<FigureWriter> ps;
  const bool svg =
      m_doc && m_doc->m_bExportImage && !m_doc->m_bExportPostScript && IsSvgExtension(m_doc->m_strExportExt);
  if (m_doc && m_doc->m_bExportPostScript) {
    auto writer = std::make_unique<PostScriptWriter>();
    try {
      writer->Open(m_doc->m_strExportPath);
      ps = std::move(writer);
    } catch (const Error& e) {
      m_doc->m_bExportPostScript = 0;
      m_doc->Message(e.what());
    }
  } else if (svg) {
    auto writer = std::make_unique<SvgWriter>();
    try {
      writer->Open(m_doc->m_strExportPath);
      ps = std::move(writer);
    } catch (const Error& e) {
      m_doc->m_bExportImage = 0;
      m_doc->Message(e.what());
    }
  }
  const bool exportImage = m_doc && m_doc->m_bExportImage && !svg;
  DrawList(dc, client, nullptr, ps.get(), m_cancel && !ps && !exportImage);
  if (exportImage) ExportImage(dc, capture);
  if (!ps) return;
  (svg ? m_doc->m_bExportImage : m_doc->m_bExportPostScript) = 0;
  try {
    ps->Finish();
  } catch (const Error& e) {
    m_doc->Message(e.what());
  }
}

void TilingPainter::DrawList(paint::DC& dc, const paint::Rect& client, const paint::Rect* rows, FigureWriter* ps,
                             bool cancellable) {
  const int postScript = ps ? 1 : 0;
  const DocumentSettings& set = m_source.settings;
  const TriangleList& list = m_source.tiling->Triangles();
  if (list.empty()) return;
  Tools tools;
  const int stripe = StripePenWidth(list.front(), set.m_dStripeWidth);
  tools.border = paint::Pen{paint::PenStyle::Solid, 1, set.m_crBorder, true};
  tools.middle = paint::Pen{paint::PenStyle::Dot, 1, paint::kBlack, false};
  tools.redP2 = paint::Pen{paint::PenStyle::Solid, stripe, set.m_crRedP2, false};
  tools.greenP2 = paint::Pen{paint::PenStyle::Solid, stripe, set.m_crGreenP2, false};
  tools.redP3 = paint::Pen{paint::PenStyle::Solid, stripe, set.m_crRedP3, false};
  tools.greenP3 = paint::Pen{paint::PenStyle::Solid, stripe, set.m_crGreenP3, false};
  tools.null = paint::Pen{paint::PenStyle::Null, 1, paint::kBlack, false};
  tools.fill1 = paint::Brush::solid(set.m_crFill1);
  tools.fill2 = paint::Brush::solid(set.m_crFill2);
  tools.set = set.m_nSet;
  tools.fill = set.m_bFill != 0;
  tools.borders = set.m_bBorderLines != 0;
  tools.middles = set.m_bMiddleLines != 0;
  tools.redConwayP2 = set.m_bRedConwayP2 != 0;
  tools.greenConwayP2 = set.m_bGreenConwayP2 != 0;
  tools.redConwayP3 = set.m_bRedConwayP3 != 0;
  tools.greenConwayP3 = set.m_bGreenConwayP3 != 0;
  tools.f0 = ((1 - tools.phi * 0.5) / std::sin(M_PI / 10)) / tools.phi;
  tools.f1 = ((tools.phi * 0.5) / std::cos(M_PI / 5)) / tools.phi;

  const bool needSnapped = tools.set != 2 || tools.redConwayP3;
  const int saved = dc.save();
  dc.setArcDirection(paint::ArcDirection::CounterClockwise);
  dc.setPen(tools.border);
  // Skip only triangles wholly outside the client area and its 100-pixel margin, judged on the
  // device extent of their truncated corners: a large tile can cover the window with all its
  // corners beyond it. The test runs on page units against bounds found once per paint.
  const AxisWindow wx = VisibleAxis([&](int l) { return dc.lpToDp({l, 0}).x; }, client.left - 100, client.right + 99);
  AxisWindow wy = VisibleAxis([&](int l) { return dc.lpToDp({0, l}).y; }, client.top - 100, client.bottom + 99);
  const RunBounds& bounds = m_source.tiling->Bounds();
  if (rows) {
    // A band of rows also skips what cannot reach it: every figure of a triangle (its split points,
    // arcs of at most its longest side about a corner, the pen's round ends) stays within its
    // largest extent, the widest pen and the rounding of its box.
    const double scaleX = std::fabs(double(dc.viewportExt().cx) / double(dc.windowExt().cx));
    const double scaleY = std::fabs(double(dc.viewportExt().cy) / double(dc.windowExt().cy));
    const double pen = std::max(1, std::abs(stripe)) * scaleX;
    const double reach = double(bounds.LargestExtent() + 2) * scaleY + pen / 2 + 4;
    if (reach < double(1 << 28)) {
      const int pad = int(std::ceil(reach));
      const AxisWindow band = VisibleAxis(
          [&](int l) {
            return dc.lpToDp({0, l}).y;
          },
          rows->top - pad, rows->bottom - 1 + pad);
      wy = {std::max(wy.lo, band.lo), std::min(wy.hi, band.hi)};
    }
  }
  const std::vector<WholeBox>& runs = bounds.Boxes();
  std::size_t visited = 0;
  bool stop = false;
  for (std::size_t r = 0; r < runs.size() && !stop; ++r) {
    const WholeBox& run = runs[r];
    if (!wx.Meets(run.minX, run.maxX) || !wy.Meets(run.minY, run.maxY)) continue;
    const bool allIn = wx.Holds(run.minX, run.maxX) && wy.Holds(run.minY, run.maxY);
    const std::size_t end = std::min(list.size(), (r + 1) * RunBounds::kRunLength);
    for (std::size_t i = r * RunBounds::kRunLength; i < end; ++i) {
      if (cancellable && (++visited & 1023) == 0 && m_cancel->load(std::memory_order_relaxed)) {
        m_cancelled = stop = true;
        break;
      }
      const CTriangle& t = list[i];
      if (!allIn) {
        const WholeBox b = WholeBoxOf(t);
        if (!wx.Meets(b.minX, b.maxX) || !wy.Meets(b.minY, b.maxY)) continue;
      }
      // The pixel-snapped corners only place the split points of P1 and P3 (and M's arcs).
      if (needSnapped) {
        const paint::Point la = dc.dpToLp(dc.lpToDp(Whole(t.m_A)));
        const paint::Point lb = dc.dpToLp(dc.lpToDp(Whole(t.m_B)));
        const paint::Point lc = dc.dpToLp(dc.lpToDp(Whole(t.m_C)));
        DrawTriangle(dc, t, CVertex(la.x, la.y), CVertex(lb.x, lb.y), CVertex(lc.x, lc.y), tools, ps, postScript);
      } else {
        DrawTriangle(dc, t, t.m_A, t.m_B, t.m_C, tools, ps, postScript);
      }
    }
  }
  dc.restore(saved);
}

int TilingPainter::BandThreads() {
  cpu_set_t cpus;
  const int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(n, 1, 8);
}

bool TilingPainter::DrawInBands(paint::DC& dc, const paint::Rect& client, int threads) {
  const paint::Rect clip = dc.clip();
  if (m_doc || threads <= 1 || clip.height() < 32) {
    OnDraw(dc, client);
    return !m_cancelled;
  }
  // Twice as many bands as threads, each taken by the next thread free: the tiling is denser in
  // some rows than in others.
  const int bands = std::min(2 * threads, clip.height() / 16);
  std::atomic<int> next{0};
  std::atomic<bool> cancelled{false};
  std::mutex failedMutex;
  std::exception_ptr failed;  // the first band that failed (no memory) fails the picture
  auto bandsOfOneThread = [&] {
    for (int b; (b = next.fetch_add(1)) < bands;) {
      const paint::Rect rows{clip.left, clip.top + int(std::int64_t(clip.height()) * b / bands), clip.right,
                             clip.top + int(std::int64_t(clip.height()) * (b + 1) / bands)};
      paint::DC band(dc.bitmap());
      band.setMapMode(dc.mapMode());
      band.setWindowOrg(dc.windowOrg().x, dc.windowOrg().y);
      band.setWindowExt(dc.windowExt().cx, dc.windowExt().cy);
      band.setViewportOrg(dc.viewportOrg().x, dc.viewportOrg().y);
      band.setViewportExt(dc.viewportExt().cx, dc.viewportExt().cy);
      band.setRop2(dc.rop2());
      band.setBkMode(dc.bkMode());
      band.setBkColor(dc.bkColor());
      band.setClip(rows);
      TilingPainter painter(m_source);
      painter.SetCancel(m_cancel);
      painter.DrawList(band, client, &rows, nullptr, m_cancel != nullptr);
      if (painter.Cancelled()) {
        cancelled = true;
        return;
      }
    }
  };
  auto work = [&] {
    try {
      bandsOfOneThread();
    } catch (...) {
      std::lock_guard lock(failedMutex);
      if (!failed) failed = std::current_exception();
      next = bands;  // the others stop after their band
    }
  };
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running and this one draw the rest
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  if (failed) std::rethrow_exception(failed);
  m_cancelled = cancelled;
  return !m_cancelled;
}

// A point as the screen draws it (split points placed from the pixel-snapped corners) and as the
// PostScript file gets it (from the exact corners: a vector file is read at any scale).
struct TilingPainter::Placed {
  CVertex screen, exact;
};

namespace {
TilingPainter::Placed LerpPlaced(const TilingPainter::Placed& from, const TilingPainter::Placed& to, double k) {
  return {Lerp(from.screen, to.screen, k), Lerp(from.exact, to.exact, k)};
}
}  // namespace

void TilingPainter::DrawTriangle(paint::DC& dc, const CTriangle& t, const CVertex& a, const CVertex& b,
                                 const CVertex& c, const Tools& k, FigureWriter* ps, int postScript) {
  const Placed A{t.m_A, t.m_A}, B{t.m_B, t.m_B}, C{t.m_C, t.m_C};
  const Placed pa{a, t.m_A}, pb{b, t.m_B}, pc{c, t.m_C};
  // M splits a kite half into the halves of a thin and a thick rhomb with equal sides: at 1 / phi^2
  // of AB from A. N is the middle of A and M.
  const Placed m = LerpPlaced(pa, pb, 1.0 / (k.phi * k.phi));
  auto line = [&](const paint::Pen& pen, const Placed& p, const Placed& q) {
    dc.setPen(pen);
    PlacedLine(dc, p, q, ps, postScript);
  };
  // Border lines that follow each other, drawn as one path.
  auto path = [&](const paint::Pen& pen, std::initializer_list<Placed> pts) {
    dc.setPen(pen);
    PlacedPath(dc, pts.begin(), int(pts.size()), ps, postScript);
  };
  auto poly = [&](const paint::Brush& brush, std::initializer_list<Placed> pts) {
    dc.setPen(k.null);
    dc.setBrush(brush);
    PlacedPolygon(dc, pts.begin(), int(pts.size()), ps, postScript);
  };

  if (k.set == 1) {
    if (t.m_nKind == 0) {
      const Placed u = LerpPlaced(pa, pc, k.phi * 0.5);
      const Placed v = LerpPlaced(pc, pb, k.f0);
      const Placed w = LerpPlaced(pa, pb, 0.5);
      if (k.fill) {
        poly(k.fill2, {A, u, v, B});
        poly(k.fill1, {C, u, v});
      }
      if (k.borders) path(k.border, {u, v, w});
    } else {
      const Placed u = LerpPlaced(pc, pb, k.f1);
      const Placed x = LerpPlaced(pc, pa, k.phi * 0.5);
      if (k.fill) {
        poly(k.fill2, {C, u, x});
        poly(k.fill1, {A, x, u, B});
      }
      if (k.borders) line(k.border, u, x);
    }
  } else if (k.set == 3) {
    if (t.m_nKind == 0) {
      const Placed n = LerpPlaced(pa, m, 0.5);
      dc.setPen(k.border);
      if (k.fill) {
        poly(k.fill2, {A, C, m});
        poly(k.fill1, {m, B, C});
      }
      if (k.borders) path(k.border, {B, m, C, A});
      if (k.middles) {
        line(k.middle, n, C);
        line(k.middle, B, C);
      }
    } else {
      if (k.fill) poly(k.fill1, {A, B, C});
      if (k.borders) path(k.border, {B, A, C});
      if (k.middles) line(k.middle, B, C);
    }
  } else {
    if (k.fill) poly(t.m_nKind == 0 ? k.fill1 : k.fill2, {A, B, C});
    dc.setPen(k.border);
    if (k.middles) line(k.middle, A, B);
    if (k.borders) path(k.border, {B, C, A});
  }
  if (k.redConwayP2 || k.greenConwayP2 || k.redConwayP3 || k.greenConwayP3) {
    dc.setPen(k.border);
    DrawConway(dc, t, m, k, ps, postScript);
  }
}

void TilingPainter::DrawConway(paint::DC& dc, const CTriangle& t, const Placed& m, const Tools& k, FigureWriter* ps,
                               int postScript) {
  const CVertex &A = t.m_A, &B = t.m_B, &C = t.m_C;
  const Placed pA{A, A}, pB{B, B}, pC{C, C};
  const double s = Dist(A, C);
  const double r = s * (1 / (k.phi + k.phi));
  // The arc runs counter-clockwise on the screen from its start ray, so starting at the ray that
  // makes the cross product negative keeps it inside the corner.
  auto arc = [&](bool on, const paint::Pen& pen, const Placed& z, double radius, const Placed& p, const Placed& q,
                 bool startAtP) {
    if (!on) return;
    dc.setPen(pen);
    ConwayArc(dc, z, radius, p, q, startAtP, ps, postScript);
  };
  if (t.m_nKind == 0) {
    const bool orderB = Cross(B, C, A) < 0;
    arc(k.greenConwayP3, k.greenP3, pA, r, pB, pC, Cross(A, B, C) < 0);
    arc(k.greenConwayP3, k.greenP3, pB, r, pC, pA, orderB);
    arc(k.redConwayP3, k.redP3, m, r, pC, pA, orderB);
    arc(k.redConwayP3, k.redP3, pC, s - r, pB, m, Cross(C, B, m.screen) < 0);
    arc(k.redConwayP2, k.redP2, pA, s * (1 / k.phi), pB, pC, Cross(A, B, C) < 0);
    arc(k.greenConwayP2, k.greenP2, pB, s, pC, pA, orderB);
  } else {
    arc(k.redConwayP3, k.redP3, pB, s - r, pC, pA, Cross(B, C, A) < 0);
    arc(k.greenConwayP3, k.greenP3, pC, r, pB, pA, Cross(C, B, A) < 0);
    arc(k.redConwayP2, k.redP2, pA, s * (1 / (k.phi * k.phi)), pB, pC, Cross(A, B, C) < 0);
    arc(k.greenConwayP2, k.greenP2, pB, s * (1 / k.phi), pC, pA, Cross(B, C, A) < 0);
  }
}

void TilingPainter::ConwayArc(paint::DC& dc, const Placed& z, double r, const Placed& p, const Placed& q, bool startAtP,
                              FigureWriter* ps, int postScript) {
  if (!(r > 0)) return;  // a degenerate triangle has nothing to draw an arc in
  auto box = [r](const CVertex& c) { return std::pair{CVertex(c.x - r, c.y + r), CVertex(c.x + r, c.y - r)}; };
  const auto [k1, k2] = box(z.screen);
  const Placed& from = startAtP ? p : q;
  const Placed& to = startAtP ? q : p;
  DrawArc(dc, k1, k2, from.screen, to.screen, nullptr, 0);
  if (postScript && ps) {
    const auto [e1, e2] = box(z.exact);
    ps->Arc(e1, e2, from.exact, to.exact, dc.pen().width, dc.pen().color);
  }
}

void TilingPainter::PlacedLine(paint::DC& dc, const Placed& p, const Placed& q, FigureWriter* ps, int postScript) {
  DrawLine(dc, p.screen, q.screen, nullptr, 0);
  if (postScript && ps) ps->Line(p.exact, q.exact, dc.pen().color);
}

void TilingPainter::PlacedPath(paint::DC& dc, const Placed* points, int count, FigureWriter* ps, int postScript) {
  count = std::min(count, 8);
  if (dc.pen().style != paint::PenStyle::Solid || dc.rop2() != paint::Rop2::CopyPen) {
    // a styled pen's pattern and a raster op that is not idempotent need each line drawn alone
    for (int i = 0; i + 1 < count; ++i) PlacedLine(dc, points[i], points[i + 1], ps, postScript);
    return;
  }
  // A solid line leaves out its end pixel, which the next line starts on: a path has the same
  // pixels as the lines one by one, and maps each shared corner once.
  paint::Point pts[8];
  for (int i = 0; i < count; ++i) pts[i] = Whole(points[i].screen);
  dc.polyline(std::span<const paint::Point>(pts, std::size_t(count)));
  if (postScript && ps)
    for (int i = 0; i + 1 < count; ++i) ps->Line(points[i].exact, points[i + 1].exact, dc.pen().color);
}

void TilingPainter::PlacedPolygon(paint::DC& dc, const Placed* points, int count, FigureWriter* ps, int postScript) {
  CVertex screen[8], exact[8];
  count = std::min(count, 8);
  for (int i = 0; i < count; ++i) screen[i] = points[i].screen, exact[i] = points[i].exact;
  DrawPolygon(dc, screen, count, nullptr, 0);
  if (postScript && ps) ps->Polygon(exact, count, dc.brush().color);
}

void TilingPainter::DrawLine(paint::DC& dc, const CVertex& p, const CVertex& q, FigureWriter* ps, int postScript) {
  dc.moveTo(Trunc(p.x), Trunc(p.y));
  dc.lineTo(Trunc(q.x), Trunc(q.y));
  if (postScript && ps) ps->Line(p, q, dc.pen().color);
}

void TilingPainter::DrawPolygon(paint::DC& dc, const CVertex* points, int count, FigureWriter* ps, int postScript) {
  paint::Point pts[8];
  count = std::min(count, 8);
  for (int i = 0; i < count; ++i) pts[i] = Whole(points[i]);
  dc.polygon(std::span<const paint::Point>(pts, std::size_t(count)));
  if (postScript && ps) ps->Polygon(points, count, dc.brush().color);
}

void TilingPainter::DrawArc(paint::DC& dc, const CVertex& k1, const CVertex& k2, const CVertex& start,
                            const CVertex& end, FigureWriter* ps, int postScript) {
  dc.arc(Trunc(k1.x), Trunc(k1.y), Trunc(k2.x), Trunc(k2.y), Trunc(start.x), Trunc(start.y), Trunc(end.x),
         Trunc(end.y));
  if (postScript && ps) ps->Arc(k1, k2, start, end, dc.pen().width, dc.pen().color);
}

void TilingPainter::ExportImage(const paint::DC& dc, const Capture& capture) {
  const paint::Bitmap picture = capture ? capture() : dc.bitmap();
  m_doc->m_bExportImage = 0;
  try {
    WritePicture(m_doc->m_strExportPath, m_doc->m_strExportExt, picture);
  } catch (const std::exception& e) {
    m_doc->Message(FailureText(e, "write the picture file " + m_doc->m_strExportPath));
  }
}

}  // namespace drovani2
