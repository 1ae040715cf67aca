// Rectangles, ellipses, polygons, arcs and Bezier curves on exact pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>

#include "test_util.h"

using namespace paint;

namespace {

// The brush colour, kept apart from black and white so that shapePicture can tell fill pixels from
// pen pixels.
constexpr Color kGrey = rgb(128, 128, 128);

// '#' pen (black), 'o' brush (grey), '.' white
std::string shapePicture(const Bitmap& b) {
  std::string s;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const Color c = b.pixel(x, y);
      s += c == kBlack ? '#' : c == kGrey ? 'o' : c == kWhite ? '.' : '?';
    }
    s += '\n';
  }
  return s;
}

enum class Shape { Rectangle, Ellipse, Polygon };
// One table row: `box` gives the corners passed to rectangle or ellipse, or the three triangle
// corners for polygons. The flags swap in a null pen or a hollow brush.
struct ShapeCase {
  const char* name;
  Shape shape;
  Rect box;  // for polygons the first three corners are (left, top), (right, top), (left, bottom)
  bool nullPen, nullBrush;
  const char* expected;  // 7 x 6
};

class ShapePixels : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapePixels, MatchTable) {
  const ShapeCase& c = GetParam();
  Bitmap b = whiteBitmap(7, 6);
  DC dc(b);
  // The default Pen is what the tables show as '#', black outlines.
  auto pen = dc.select(c.nullPen ? Pen{PenStyle::Null, 0, kBlack} : Pen{});
  auto brush = dc.select(c.nullBrush ? Brush::hollow() : Brush::solid(kGrey));
  const Rect& r = c.box;
  switch (c.shape) {
    case Shape::Rectangle: dc.rectangle(r.left, r.top, r.right, r.bottom); break;
    case Shape::Ellipse: dc.ellipse(r.left, r.top, r.right, r.bottom); break;
    case Shape::Polygon: {
      const Point pts[] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}};
      dc.polygon(pts);
      break;
    }
  }
  EXPECT_EQ(shapePicture(b), c.expected) << c.name;
}

// Right and bottom are excluded. The 1,1,6,5 rectangle outlines columns 1..5 and rows 1..4 and
// fills the 3 x 2 inside. Swapped corners give the same picture. With a null pen the brush covers
// the whole box. A box one row high draws only the pen row. A zero-width ellipse draws nothing.
// The pen closes the triangle and covers both far corners, (4,0) and (0,4), which the brush alone
// leaves out.
INSTANTIATE_TEST_SUITE_P(Table, ShapePixels,
                         ::testing::Values(ShapeCase{"rect",
                                                     Shape::Rectangle,
                                                     {1, 1, 6, 5},
                                                     false,
                                                     false,
                                                     ".......\n.#####.\n.#ooo#.\n.#ooo#.\n.#####.\n.......\n"},
                                           ShapeCase{"rect corners swapped",
                                                     Shape::Rectangle,
                                                     {6, 5, 1, 1},
                                                     false,
                                                     false,
                                                     ".......\n.#####.\n.#ooo#.\n.#ooo#.\n.#####.\n.......\n"},
                                           ShapeCase{"rect hollow",
                                                     Shape::Rectangle,
                                                     {0, 0, 3, 3},
                                                     false,
                                                     true,
                                                     "###....\n#.#....\n###....\n.......\n.......\n.......\n"},
                                           ShapeCase{"rect null pen",
                                                     Shape::Rectangle,
                                                     {1, 1, 4, 3},
                                                     true,
                                                     false,
                                                     ".......\n.ooo...\n.ooo...\n.......\n.......\n.......\n"},
                                           ShapeCase{"rect one row",
                                                     Shape::Rectangle,
                                                     {1, 2, 5, 3},
                                                     false,
                                                     false,
                                                     ".......\n.......\n.####..\n.......\n.......\n.......\n"},
                                           ShapeCase{"ellipse 6x6",
                                                     Shape::Ellipse,
                                                     {0, 0, 6, 6},
                                                     false,
                                                     false,
                                                     ".####..\n#oooo#.\n#oooo#.\n#oooo#.\n#oooo#.\n.####..\n"},
                                           ShapeCase{"ellipse 5x3",
                                                     Shape::Ellipse,
                                                     {1, 1, 6, 4},
                                                     false,
                                                     false,
                                                     ".......\n..###..\n.#ooo#.\n..###..\n.......\n.......\n"},
                                           ShapeCase{"ellipse null pen",
                                                     Shape::Ellipse,
                                                     {0, 0, 6, 6},
                                                     true,
                                                     false,
                                                     ".oooo..\noooooo.\noooooo.\noooooo.\noooooo.\n.oooo..\n"},
                                           ShapeCase{"ellipse empty box",
                                                     Shape::Ellipse,
                                                     {2, 2, 2, 5},
                                                     false,
                                                     false,
                                                     ".......\n.......\n.......\n.......\n.......\n.......\n"},
                                           ShapeCase{"triangle null pen",
                                                     Shape::Polygon,
                                                     {0, 0, 4, 4},
                                                     true,
                                                     false,
                                                     "oooo...\nooo....\noo.....\no......\n.......\n.......\n"},
                                           ShapeCase{"triangle with pen",
                                                     Shape::Polygon,
                                                     {0, 0, 4, 4},
                                                     false,
                                                     false,
                                                     "#####..\n#oo#...\n#o#....\n##.....\n#......\n.......\n"}));

// A five-pointed star whose edges cross. The centre pentagon is crossed twice on any ray out, so
// the alternate rule leaves it unfilled. The points stay filled. Row 39 lies below the lowest
// vertices at y = 38.
TEST(Polygon, AlternateFillLeavesTheStarCentreEmpty) {
  Bitmap b = whiteBitmap(40, 40);
  DC dc(b);
  auto pen = dc.select(Pen{PenStyle::Null, 0, kBlack});
  auto brush = dc.select(Brush::solid(kGrey));
  const Point star[] = {{20, 1}, {32, 38}, {1, 14}, {39, 14}, {8, 38}};
  dc.polygon(star);
  EXPECT_EQ(b.pixel(20, 20), kWhite);  // wound twice: outside by the alternate rule
  EXPECT_EQ(b.pixel(20, 5), kGrey);
  EXPECT_EQ(b.pixel(5, 15), kGrey);
  EXPECT_EQ(b.pixel(20, 39), kWhite);
}

// Vertices near the int limit must be clipped to the 50 x 40 picture. The pen draws the diagonal
// itself, so x == y is black.
TEST(Polygon, HugeVerticesFillTheVisibleRowsOnly) {
  Bitmap b = whiteBitmap(50, 40);
  DC dc(b);
  auto brush = dc.select(Brush::solid(kGrey));
  // the edge from (-1e9, -1e9) to (1e9, 1e9) is the diagonal y = x; the fill lies below it
  const Point tri[] = {{-1000000000, -1000000000}, {1000000000, 1000000000}, {-1000000000, 1000000000}};
  dc.polygon(tri);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) {
      const Color expected = x == y ? kBlack : x < y ? kGrey : kWhite;
      // ASSERT stops at the first wrong pixel, which avoids up to 2000 failure lines.
      ASSERT_EQ(b.pixel(x, y), expected) << x << "," << y;
    }
}

TEST(Polygon, PolyPolygonHoles) {
  Bitmap b = whiteBitmap(12, 12);
  DC dc(b);
  auto pen = dc.select(Pen{PenStyle::Null, 0, kBlack});
  auto brush = dc.select(Brush::solid(kGrey));
  // The counts split the eight points into two closed squares: the outer one is 10 x 10 at the
  // origin, the inner one 4 x 4 at (3, 3).
  const Point pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {7, 3}, {7, 7}, {3, 7}};
  const int counts[] = {4, 4};
  dc.polyPolygon(pts, counts);
  EXPECT_EQ(b.pixel(1, 1), kGrey);
  EXPECT_EQ(b.pixel(5, 5), kWhite);
  EXPECT_EQ(b.pixel(9, 9), kGrey);
  EXPECT_EQ(b.pixel(10, 5), kWhite);
  // With right and bottom excluded the outer square fills 10 * 10 pixels. The hole takes [3,7) x
  // [3,7), which is 16 of them. Column 10 stays white.
  EXPECT_EQ(countColour(b, kGrey), 100 - 16);
}

// Arcs: which quarter of the circle is drawn, by the radials and the direction.
struct ArcCase {
  const char* name;
  Point start, end;
  ArcDirection dir;
  // One flag per quarter: ne is up and right, because y grows downward.
  bool ne, nw, sw, se;  // quadrant drawn
};

class ArcQuadrants : public ::testing::TestWithParam<ArcCase> {};

TEST_P(ArcQuadrants, DrawTheRightPart) {
  const ArcCase& c = GetParam();
  Bitmap b = whiteBitmap(41, 41);
  DC dc(b);
  dc.setArcDirection(c.dir);
  dc.arc(0, 0, 41, 41, c.start.x, c.start.y, c.end.x, c.end.y);  // centre (20, 20), radius 20.5
  // Samples one pixel per quarter, 14 pixels out on both axes along the diagonal, where the
  // outline passes. A dy of -1 means up the screen.
  auto quadrant = [&](int dx, int dy) { return b.pixel(20 + dx * 14, 20 + dy * 14) == kBlack; };
  EXPECT_EQ(quadrant(1, -1), c.ne) << c.name;
  EXPECT_EQ(quadrant(-1, -1), c.nw) << c.name;
  EXPECT_EQ(quadrant(-1, 1), c.sw) << c.name;
  EXPECT_EQ(quadrant(1, 1), c.se) << c.name;
  // Arc only strokes the outline, so the centre is never painted.
  EXPECT_EQ(b.pixel(20, 20), kWhite);
}

// The radials only give directions from the centre, so far points such as (1000, 20) act like (40,
// 20). Start and end on the same ray draw the whole circle. Clockwise from east to north covers
// the three quarters that counter-clockwise skips.
INSTANTIATE_TEST_SUITE_P(
    Table, ArcQuadrants,
    ::testing::Values(
        ArcCase{"east to north ccw", {40, 20}, {20, 0}, ArcDirection::CounterClockwise, true, false, false, false},
        ArcCase{"east to north cw", {40, 20}, {20, 0}, ArcDirection::Clockwise, false, true, true, true},
        ArcCase{"west to east ccw", {0, 20}, {40, 20}, ArcDirection::CounterClockwise, false, false, true, true},
        ArcCase{"far radials", {1000, 20}, {20, -5000}, ArcDirection::CounterClockwise, true, false, false, false},
        ArcCase{"same radial: whole", {40, 20}, {90, 20}, ArcDirection::CounterClockwise, true, true, true, true},
        ArcCase{"north-east to south-east ccw",
                {40, 4},
                {40, 44},
                ArcDirection::CounterClockwise,
                true,
                true,
                true,
                false}));

TEST(Arc, UnnormalisedRectangleIsTheSameArc) {
  Bitmap a = whiteBitmap(30, 30), b = whiteBitmap(30, 30);
  DC da(a), db(b);
  da.arc(2, 3, 27, 25, 27, 14, 2, 14);
  db.arc(27, 25, 2, 3, 27, 14, 2, 14);
  EXPECT_EQ(a, b);
  // The count makes sure the two equal bitmaps actually contain an arc and are not both blank.
  EXPECT_GT(countColour(a, kBlack), 20);
}

TEST(Arc, FullArcIsTheEllipseOutline) {
  Bitmap a = whiteBitmap(30, 20), b = whiteBitmap(30, 20);
  DC da(a), db(b);
  auto hollow = db.select(Brush::hollow());
  // Start and end are the same point, so the arc is complete. It must match the ellipse outline
  // drawn with a hollow brush.
  da.arc(1, 2, 28, 19, 5, 5, 5, 5);
  db.ellipse(1, 2, 28, 19);
  EXPECT_EQ(a, b);
}

TEST(Arc, OutlineIsOnePixelThickAndConnected) {
  Bitmap b = whiteBitmap(60, 60);
  DC dc(b);
  // A full arc in a 60 x 60 box. A thick or doubled outline would show up as three or four black
  // pixels in some 2 x 2 block.
  dc.arc(0, 0, 60, 60, 0, 0, 0, 0);
  for (int y = 0; y < 60; ++y) {  // no 2x2 block of pen pixels anywhere
    for (int x = 0; x + 1 < 60; ++x) {
      if (y + 1 < 60) {
        const int n = (b.pixel(x, y) == kBlack) + (b.pixel(x + 1, y) == kBlack) + (b.pixel(x, y + 1) == kBlack) +
                      (b.pixel(x + 1, y + 1) == kBlack);
        EXPECT_LT(n, 3) << x << "," << y;
      }
    }
  }
  // The outline must touch all four sides of the box: column 59 and row 59, because 60 is
  // excluded.
  EXPECT_EQ(b.pixel(0, 30), kBlack);
  EXPECT_EQ(b.pixel(59, 30), kBlack);
  EXPECT_EQ(b.pixel(30, 0), kBlack);
  EXPECT_EQ(b.pixel(30, 59), kBlack);
}

// A one-pixel arc, pixel by pixel: the pixels of the ellipse's rows (centre and semi-axes of the box,
// the row's half-width a * sqrt(q) / b) that have a 4-neighbour outside, whose direction from the centre
// lies counter-clockwise from the start ray and clockwise from the end ray (either, past half a turn).
Bitmap arcPixelByPixel(int w, int h, int l, int t, int r, int b, int xs, int ys, int xe, int ye, Color ink) {
  // The centre sits half a pixel left of the box midpoint, in pixel indices. For the box 0..6, cx
  // = 2.5, cy = 2.5, a = 3 and bb = 3.
  const double cx = (double(l) + r) / 2 - 0.5, cy = (double(t) + b) / 2 - 0.5, a = (double(r) - l) / 2,
               bb = (double(b) - t) / 2;
  auto inside = [&](int x, int y) {
    if (y < t || y >= b) return false;
    // q = bb^2 - d^2, so half = a * sqrt(1 - d^2 / bb^2). Row 0 of the box 0..6: d = -2.5, q =
    // 2.75, half is about 1.66. That gives columns ceil(0.84) = 1 to floor(4.16) = 4, the
    // ".####.." row of the 6x6 ellipse table.
    const double d = y - cy, q = (bb - d) * (bb + d);
    if (q < 0) return false;
    const double half = a * std::sqrt(q) / bb;
    return x >= std::ceil(cx - half) && x <= std::floor(cx + half);
  };
  double sx = xs - cx, sy = ys - cy, ex = xe - cx, ey = ye - cy;
  // A radial point on the centre has no direction; treating it as pointing east gives it one.
  if (sx == 0 && sy == 0) sx = 1;
  if (ex == 0 && ey == 0) ex = 1;
  // The cross product of the two radials. Zero with a positive dot product means the same ray, so
  // the arc is full. A negative value means the arc spans more than half a turn, so either
  // half-plane test is enough. Otherwise both must hold.
  const double turn = sy * ex - sx * ey;
  const bool full = turn == 0 && sx * ex + sy * ey > 0, wide = turn < 0;
  Bitmap out = whiteBitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Keeps only boundary pixels: inside the ellipse, with at least one of the four neighbours
      // outside.
      if (!inside(x, y) || (inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1))) continue;
      const double dy = y - cy;
      // Equals sy * (x - cx) - sx * dy, the side of the start ray the pixel lies on, with x split
      // out of the rest.
      const bool afterStart = sy * double(x) + (-sy * cx - sx * dy) >= 0;
      // Equals ex * dy - ey * (x - cx), the matching test against the end ray.
      const bool beforeEnd = -ey * double(x) + (dy * ex + cx * ey) >= 0;
      if (full || (wide ? afterStart || beforeEnd : afterStart && beforeEnd)) out.setPixel(x, y, ink);
    }
  return out;
}

// Random boxes from a pixel to far beyond the picture, with random radials, against the arc drawn
// pixel by pixel. The pen XORs, so a pixel drawn twice would show white.
TEST(Arc, OnePixelArcsMatchThePixelByPixelDefinition) {
  // A fixed seed makes every failing arc reproducible from the message at 511.
  std::mt19937 rng(12345);
  auto next = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int drawn = 0;
  for (int i = 0; i < 3000; ++i) {
    // Six cases in ten are small boxes, three are medium and one is huge, up to three million
    // pixels wide.
    const int size = i % 10 < 6 ? next(1, 40) : i % 10 < 9 ? next(40, 300) : next(1000, 3000000);
    // In the huge tenth the box stays at most 300 high, so those ellipses are very flat.
    const int tall = i % 10 == 9 ? next(1, 300) : next(1, size + 1);
    // l ranges over [-size, 64], so r = l + size is at least 0 and the box reaches the 64-pixel
    // picture horizontally. The same holds for t and tall vertically.
    const int l = next(-size, 64), t = next(-tall, 64), r = l + size, b = t + tall;
    // Radial points scatter up to twice the larger side around the top-left corner, so they fall
    // inside, on and beyond the box.
    const int reach = 2 * std::max(size, tall) + 10;
    const int xs = l + next(-reach, reach), ys = t + next(-reach, reach), xe = l + next(-reach, reach),
              ye = t + next(-reach, reach);
    Bitmap ours = whiteBitmap(64, 64);
    DC dc(ours);
    // XOR of magenta on white gives (0, 255, 0), green, matching the reference ink. A pixel
    // painted twice XORs back to white and is caught as missing.
    dc.setRop2(Rop2::XorPen);
    dc.setPen(Pen{PenStyle::Solid, 1, rgb(255, 0, 255)});
    dc.arc(l, t, r, b, xs, ys, xe, ye);
    const Bitmap ref = arcPixelByPixel(64, 64, l, t, r, b, xs, ys, xe, ye, rgb(0, 255, 0));
    ASSERT_EQ(picture(ours, rgb(0, 255, 0)), picture(ref, rgb(0, 255, 0)))
        << "arc(" << l << ", " << t << ", " << r << ", " << b << ", " << xs << ", " << ys << ", " << xe << ", " << ye
        << ")";
    // Counts the cases whose reference is not blank. At least half of the 3000 must draw
    // something, so the run is not passing on empty pictures.
    drawn += countColour(ref, rgb(0, 255, 0)) > 0;
  }
  EXPECT_GT(drawn, 1500);
}

// A circle of radius 2e7 pixels whose top touches the picture: only the visible rows are walked.
TEST(Arc, HugeRadiusDrawsItsVisiblePartQuickly) {
  Bitmap b = whiteBitmap(200, 100);
  DC dc(b);
  const auto start = std::chrono::steady_clock::now();
  // The box is a circle of radius 2e7 whose top lies on row 50. It is drawn from its east point to
  // its west point, and the checks expect that arc to include the top.
  dc.arc(100 - 20000000, 50, 100 + 20000000, 50 + 40000000, 100 + 20000000, 50 + 20000000, 100 - 20000000,
         50 + 20000000);
  {
    auto pen = dc.select(Pen{PenStyle::Solid, 30, kBlack});
    // Both radial points lie on row 80, so only a short arc near the top is drawn. Width 30
    // spreads it 15 pixels each side of its circle.
    dc.arc(100 - 20000000, 80, 100 + 20000000, 80 + 40000000, 300, 80, 0, 80);  // a short wide arc at the top
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The time is recorded as a test property and not asserted.
  RecordProperty("huge_arc_ms", std::to_string(ms));
  // the top of the circle is flat across the picture at row 50 (it falls 1 pixel 6300 pixels away)
  for (int x = 0; x < 200; ++x) EXPECT_EQ(b.pixel(x, 50), kBlack) << x;
  for (int x = 0; x < 200; ++x) EXPECT_EQ(b.pixel(x, 49), kWhite) << x;
  EXPECT_EQ(b.pixel(100, 51), kWhite);
  EXPECT_EQ(b.pixel(100, 80), kBlack);  // the wide arc's band is centred on its circle
  EXPECT_EQ(b.pixel(100, 66), kBlack);
  // Rows 66 and 64 bracket the band's upper edge at 80 - 15.
  EXPECT_EQ(b.pixel(100, 64), kWhite);
}

// The same through the mapping of a zoomed page: 28000 units shown 3000 times enlarged.
TEST(Arc, HugeArcUnderAnisotropicZoom) {
  Bitmap b = whiteBitmap(300, 200);
  DC dc(b);
  dc.setMapMode(MapMode::Anisotropic);
  dc.setWindowExt(28000, 28000);
  dc.setViewportExt(84000000, 84000000);
  // The viewport-to-window ratio is 84000000 / 28000 = 3000. Logical x 14000 maps to 3000 * 14000
  // - 3000 * 14000 + 150 = 150, and logical y 7000 maps to pixel 100 the same way.
  dc.setViewportOrg(-3000 * 14000 + 150, -3000 * 7000 + 100);  // logical (14000, 7000) at pixel (150, 100)
  // circle about (14000, 14000) of radius 7000: its top passes through the pixel (150, 100)
  dc.arc(7000, 21000, 21000, 7000, 21000, 14000, 7000, 14000);  // upper half, corners unnormalised
  EXPECT_EQ(b.pixel(150, 100), kBlack);
  EXPECT_EQ(b.pixel(150, 99), kWhite);
  EXPECT_EQ(b.pixel(0, 100), kBlack);
  // The top of a 21-million-pixel radius is flat across 300 columns, so exactly one black pixel
  // per column is expected.
  EXPECT_EQ(countColour(b, kBlack), 300);
}

TEST(Bezier, StraightCurveIsALine) {
  Bitmap a = whiteBitmap(40, 20), b = whiteBitmap(40, 20);
  DC da(a), db(b);
  // The control points are evenly spaced on the segment, a step of (12, 4), so the curve is that
  // segment. It must match lineTo pixel for pixel, including the excluded end.
  const Point pts[] = {{1, 1}, {13, 5}, {25, 9}, {37, 13}};
  da.polyBezier(pts);
  db.moveTo(1, 1);
  db.lineTo(37, 13);
  EXPECT_EQ(a, b);
}

TEST(Bezier, PassesThroughEndsAndNeedsThreeKPlusOnePoints) {
  Bitmap b = whiteBitmap(60, 40);
  DC dc(b);
  const Point bad[] = {{0, 0}, {10, 30}, {50, 30}, {59, 0}, {30, 20}};
  // Five points is not 3k + 1, so the call draws nothing.
  dc.polyBezier(bad);
  EXPECT_EQ(countColour(b, kBlack), 0);
  // Seven points make two cubic pieces, the second starting at (59, 0).
  const Point pts[] = {{0, 0}, {10, 40}, {50, 40}, {59, 0}, {50, 10}, {40, 10}, {30, 5}};
  dc.polyBezier(pts);
  EXPECT_EQ(b.pixel(0, 0), kBlack);
  EXPECT_EQ(b.pixel(59, 0), kBlack);   // the joint between the pieces
  EXPECT_EQ(b.pixel(30, 30), kBlack);  // the midpoint of the first piece: (0 + 30 + 150 + 59) / 8, 30
  EXPECT_EQ(b.pixel(30, 5), kWhite);   // the last point is excluded, as for lines
}

// All four points lie on row 50 with x near the int limit. The visible curve must be exactly that
// row across the 100 columns.
TEST(Bezier, HugeControlPointsStayCheap) {
  Bitmap b = whiteBitmap(100, 100);
  DC dc(b);
  const Point pts[] = {{-2000000000, 50}, {-1000000000, 50}, {1000000000, 50}, {2000000000, 50}};
  dc.polyBezier(pts);
  EXPECT_EQ(countColour(b, kBlack), 100);
}

}  // namespace
