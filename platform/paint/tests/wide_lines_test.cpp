// Wide lines against the exact row formula computed row by row (the stepped rows, the table of
// round ends and the direct row writes must give its pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "test_util.h"

using namespace paint;

namespace {

// The band |cross| <= r * len, 0 <= dot <= len^2 around the segment joined with the two round ends;
// each row y gets the pixels [ceil(lo), ceil(hi)) of the joined x range, inside `clip`.
void exactSegment(Bitmap& b, const Rect& clip, Point p0, Point p1, int width, Color c) {
  const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y, r = double(width) / 2;
  const double ddx = x1 - x0, ddy = y1 - y0, len2 = ddx * ddx + ddy * ddy, len = std::sqrt(len2);
  auto range = [](double a, double bb, double lo, double hi, double& xa, double& xb) {
    if (a == 0) {
      if (bb < lo || bb > hi) return false;
      xa = -INFINITY;
      xb = INFINITY;
      return true;
    }
    double p = (lo - bb) / a, q = (hi - bb) / a;
    if (p > q) std::swap(p, q);
    xa = p;
    xb = q;
    return true;
  };
  const long ya = std::max<long>(long(std::ceil(std::min(y0, y1) - r)), clip.top);
  const long yb = std::min<long>(long(std::ceil(std::max(y0, y1) + r)), clip.bottom);
  for (long y = ya; y < yb; ++y) {
    const double Y = double(y);
    double lo = INFINITY, hi = -INFINITY, p, q, p2, q2;
    if (len2 != 0 && range(-ddy, ddx * (Y - y0) + ddy * x0, -r * len, r * len, p, q) &&
        range(ddx, ddy * (Y - y0) - ddx * x0, 0, len2, p2, q2)) {
      const double a = std::max(p, p2), bb = std::min(q, q2);
      if (a <= bb) {
        lo = a;
        hi = bb;
      }
    }
    for (int k = 0; k < 2; ++k) {
      const double cx = k ? x1 : x0, d = Y - (k ? y1 : y0), h2 = r * r - d * d;
      if (h2 >= 0) {
        lo = std::min(lo, cx - std::sqrt(h2));
        hi = std::max(hi, cx + std::sqrt(h2));
      }
    }
    if (!(lo <= hi)) continue;
    const double from = std::max<double>(std::ceil(lo), clip.left), to = std::min<double>(std::ceil(hi), clip.right);
    for (long x = long(from); x < long(to); ++x) b.setPixel(int(x), int(y), c);
  }
}

// First pixel where the two pictures differ, as text, or "" when they are the same.
std::string firstDifference(const Bitmap& got, const Bitmap& want) {
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      if (got.pixel(x, y) != want.pixel(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) +
               (got.pixel(x, y) == kBlack ? " drawn" : " missed");
  return "";
}

std::string describe(Point a, Point b, int w) {
  char text[96];
  std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d) width %d", a.x, a.y, b.x, b.y, w);
  return text;
}

// One segment drawn by the device context and by the formula, through a clip or not. Not-xor of
// black on white blackens what it covers once, so it gives the same picture through the coverage.
std::string compareSegment(Point a, Point b, int width, int w = 64, int h = 48, Rect clip = {0, 0, 0, 0},
                           Rop2 rop = Rop2::CopyPen) {
  const bool clipped = clip.right > clip.left;
  if (!clipped) clip = Rect{0, 0, w, h};
  Bitmap got = whiteBitmap(w, h), want = whiteBitmap(w, h);
  {
    DC dc(got);
    if (clipped) dc.setClip(clip);
    dc.setRop2(rop);
    auto pen = dc.select(Pen{PenStyle::Solid, width, kBlack});
    dc.moveTo(a.x, a.y);
    dc.lineTo(b.x, b.y);
  }
  exactSegment(want, clip, a, b, width, kBlack);
  const std::string d = firstDifference(got, want);
  return d.empty() ? d : describe(a, b, width) + ": " + d;
}

TEST(WideLines, SegmentTableMatchesTheExactFormula) {
  constexpr int kBig = 1 << 24;
  struct Case {
    Point a, b;
  };
  const Case cases[] = {{{10, 20}, {50, 20}},
                        {{30, 5}, {30, 40}},
                        {{8, 8}, {40, 40}},
                        {{40, 8}, {8, 40}},
                        {{10, 10}, {40, 50}},
                        {{50, 10}, {20, 50}},
                        {{5, 30}, {45, 0}},
                        {{20, 20}, {21, 20}},
                        {{20, 20}, {21, 21}},
                        {{20, 20}, {20, 21}},
                        {{20, 20}, {22, 21}},
                        {{20, 20}, {20, 20}},
                        {{31, 24}, {32, 60}},
                        {{-200, 23}, {300, 26}},
                        {{33, 1000}, {34, -1000}},
                        {{-20, -20}, {90, 70}},
                        {{2, 2}, {61, 45}},
                        {{60, 3}, {3, 44}},
                        {{1, 24}, {7, 21}},
                        {{12, 7}, {-5, 19}},
                        {{-kBig, 20}, {kBig, 30}},
                        {{30, -kBig}, {32, kBig}},
                        {{kBig - 1, 30}, {-kBig + 1, 10}},
                        {{-4 * kBig, 10}, {4 * kBig, 40}},
                        {{25, -4 * kBig}, {40, 4 * kBig}}};
  for (int width : {2, 3, 4, 5, 6, 7, 8, 10, 13, 16, 25, 33, 64, 65, 100}) {
    for (const Case& c : cases) {
      EXPECT_EQ(compareSegment(c.a, c.b, width), "");
      EXPECT_EQ(compareSegment(c.b, c.a, width), "");
      EXPECT_EQ(compareSegment(c.a, c.b, width, 64, 48, Rect{9, 7, 41, 33}), "") << "clipped";
      EXPECT_EQ(compareSegment(c.a, c.b, width, 64, 48, Rect{9, 7, 41, 33}, Rop2::NotXorPen), "") << "clipped, not-xor";
    }
    // directions whose length is whole (3-4-5 and 5-12-13): edges and corners on whole pixels
    for (const Point d : {Point{3, 4}, Point{4, -3}, Point{-12, 5}, Point{5, 12}, Point{6, 8}, Point{-9, -12}}) {
      EXPECT_EQ(compareSegment({30, 24}, {30 + d.x, 24 + d.y}, width), "");
      EXPECT_EQ(compareSegment({30 - 2 * d.x, 24 - 2 * d.y}, {30 + 2 * d.x, 24 + 2 * d.y}, width), "");
    }
  }
}

TEST(WideLines, RandomSegmentsMatchTheExactFormula) {
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int> coord(-24, 88), width(2, 14), len(0, 3);
  for (int i = 0; i < 20000; ++i) {
    Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    if (len(rng) == 0) b = Point{a.x + coord(rng) % 4, a.y + coord(rng) % 4};  // short ones too
    const std::string d = compareSegment(a, b, width(rng));
    ASSERT_EQ(d, "") << "case " << i;
  }
}

// Whole figures: a turtle walk with growing sides turning by 91 degrees, drawn point to point with
// lineTo and as one polyline, against the union of the formula's segments.
std::vector<Point> turtleFigure(int points, double scale, Point at) {
  std::vector<Point> pts;
  double x = 0, y = 0, heading = 0;
  for (int i = 0; i < points; ++i) {
    pts.push_back(Point{at.x + int(std::lround(x * scale)), at.y + int(std::lround(y * scale))});
    const double side = double(i % 37 + 1);
    x += side * std::cos(heading);
    y += side * std::sin(heading);
    heading += 91.0 * 3.14159265358979323846 / 180;
  }
  return pts;
}

TEST(WideLines, WholeFiguresMatchTheExactFormula) {
  const std::vector<Point> pts = turtleFigure(3000, 4.5, {150, 140});
  for (int width : {2, 3, 4, 5, 8}) {
    for (int how = 0; how < 3; ++how) {  // lineTo, polyline, polyline with not-xor (through a coverage mask)
      Bitmap got = whiteBitmap(300, 280), want = whiteBitmap(300, 280);
      {
        DC dc(got);
        auto pen = dc.select(Pen{PenStyle::Solid, width, kBlack});
        if (how == 0) {
          dc.moveTo(pts[0].x, pts[0].y);
          for (const Point& p : pts) dc.lineTo(p.x, p.y);
        } else {
          if (how == 2) dc.setRop2(Rop2::NotXorPen);
          dc.polyline(pts);
        }
      }
      for (std::size_t i = 1; i < pts.size(); ++i)
        exactSegment(want, Rect{0, 0, 300, 280}, pts[i - 1], pts[i], width, kBlack);
      EXPECT_EQ(firstDifference(got, want), "") << "width " << width << " way " << how;
      EXPECT_GT(countColour(want, kBlack), 20000);
    }
  }
}

}  // namespace
