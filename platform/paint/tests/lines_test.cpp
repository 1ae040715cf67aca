// Lines: exact pixels, the excluded end point, styles, wide pens, raster ops and huge coordinates.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "test_util.h"

using namespace paint;

namespace {

struct LineCase {
  Point a, b;
  const char* expected;  // 6 x 4 picture
};

class LinePixels : public ::testing::TestWithParam<LineCase> {};

TEST_P(LinePixels, MatchTable) {
  const LineCase& c = GetParam();
  Bitmap b = whiteBitmap(6, 4);
  DC dc(b);
  dc.moveTo(c.a.x, c.a.y);
  dc.lineTo(c.b.x, c.b.y);
  EXPECT_EQ(picture(b), c.expected);
  EXPECT_EQ(dc.position(), c.b);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinePixels,
    ::testing::Values(LineCase{{0, 0}, {4, 0}, "####..\n......\n......\n......\n"},  // last pixel excluded
                      LineCase{{4, 0}, {0, 0}, ".####.\n......\n......\n......\n"},
                      LineCase{{1, 0}, {1, 3}, ".#....\n.#....\n.#....\n......\n"},
                      LineCase{{0, 0}, {3, 3}, "#.....\n.#....\n..#...\n......\n"},
                      LineCase{{0, 0}, {4, 2}, "##....\n..##..\n......\n......\n"},  // halves round up the screen
                      LineCase{{4, 2}, {0, 0}, ".#....\n..##..\n....#.\n......\n"},
                      LineCase{{0, 3}, {5, 1}, "......\n....#.\n..##..\n##....\n"},
                      LineCase{{2, 2}, {2, 2}, "......\n......\n......\n......\n"},     // empty line draws nothing
                      LineCase{{-3, 1}, {9, 1}, "......\n######\n......\n......\n"}));  // clipped at both sides

// A line and its reverse cover the same pixels apart from their excluded ends.
TEST(Lines, ReverseCoversSamePixels) {
  const Point ends[][2] = {{{0, 0}, {17, 5}}, {{3, 19}, {14, 2}}, {{0, 0}, {9, 3}}, {{19, 0}, {0, 7}}};
  for (const auto& e : ends) {
    Bitmap f = whiteBitmap(20, 20), r = whiteBitmap(20, 20);
    DC df(f), dr(r);
    df.moveTo(e[0].x, e[0].y);
    df.lineTo(e[1].x, e[1].y);
    df.setPixel(e[1].x, e[1].y, kBlack);
    dr.moveTo(e[1].x, e[1].y);
    dr.lineTo(e[0].x, e[0].y);
    dr.setPixel(e[0].x, e[0].y, kBlack);
    EXPECT_EQ(picture(f), picture(r));
  }
}

// Lines far beyond any int pixel range draw only their visible part, exactly where the ideal line is.
TEST(Lines, HugeCoordinatesDrawTheVisiblePart) {
  Bitmap b = whiteBitmap(300, 200);
  DC dc(b);
  const auto start = std::chrono::steady_clock::now();
  dc.moveTo(-1000000000, -500000000);
  dc.lineTo(1000000000, 500000000);  // y = x / 2
  dc.moveTo(-1000000000, 150);
  dc.lineTo(1000000000, 150);
  dc.moveTo(250, 2000000000);
  dc.lineTo(250, -2000000000);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("huge_lines_ms", std::to_string(ms));
  for (int x = 0; x < 300; ++x) {
    const int y = x / 2;  // x/2 exactly or a half that rounds up the screen
    EXPECT_EQ(b.pixel(x, y), kBlack) << x;
    if (y + 1 < 200 && y + 1 != 150) {
      EXPECT_EQ(b.pixel(x, y + 1), x == 250 ? kBlack : kWhite) << x;
    }
    EXPECT_EQ(b.pixel(x, 150), kBlack);
  }
  for (int y = 0; y < 200; ++y) EXPECT_EQ(b.pixel(250, y), kBlack);
  EXPECT_EQ(countColour(b, kBlack), 300 + 300 + 200 - 2);  // two crossings
}

TEST(Lines, DottedPenFillsGapsOnlyWhenOpaque) {
  for (BkMode mode : {BkMode::Opaque, BkMode::Transparent}) {
    Bitmap b(14, 1);
    b.fill(rgb(9, 9, 9));
    DC dc(b);
    dc.setBkMode(mode);
    dc.setBkColor(kWhite);
    auto sel = dc.select(Pen{PenStyle::Dot, 1, kBlack});
    dc.moveTo(0, 0);
    dc.lineTo(7, 0);
    dc.lineTo(13, 0);  // the pattern runs on across connected segments
    std::string row;
    for (int x = 0; x < 14; ++x) {
      const Color c = b.pixel(x, 0);
      row += c == kBlack ? '#' : c == kWhite ? '.' : '-';
    }
    EXPECT_EQ(row, mode == BkMode::Opaque ? "###...###...#-" : "###---###---#-");
  }
}

TEST(Lines, DashedPatternLengths) {
  Bitmap b = whiteBitmap(30, 1);
  DC dc(b);
  auto sel = dc.select(Pen{PenStyle::Dash, 0, kBlack});
  dc.moveTo(0, 0);
  dc.lineTo(30, 0);
  EXPECT_EQ(picture(b), std::string(18, '#') + std::string(6, '.') + std::string(6, '#') + "\n");
}

// Wide pens follow the mapping and have round ends; a styled pen wider than one unit draws solid.
TEST(Lines, WidePenWidthFollowsMapping) {
  struct Case {
    int width;
    int vpExt;
    PenStyle style;
    int rows;
  };
  for (const Case& c : {Case{0, 3, PenStyle::Solid, 1}, Case{1, 1, PenStyle::Solid, 1}, Case{2, 3, PenStyle::Solid, 6},
                        Case{5, 1, PenStyle::Solid, 5}, Case{3, 1, PenStyle::Dot, 3}, Case{1, 4, PenStyle::Dot, 1}}) {
    Bitmap b = whiteBitmap(60, 40);
    DC dc(b);
    dc.setMapMode(MapMode::Anisotropic);
    dc.setWindowExt(1, 1);
    dc.setViewportExt(c.vpExt, c.vpExt);
    auto sel = dc.select(Pen{c.style, c.width, kBlack});
    const int y = 20 / c.vpExt;
    dc.moveTo(10 / c.vpExt, y);
    dc.lineTo(50 / c.vpExt, y);
    int rows = 0;
    for (int yy = 0; yy < 40; ++yy) {
      bool any = false;
      for (int x = 0; x < 60; ++x) any = any || b.pixel(x, yy) == kBlack;
      rows += any;
    }
    EXPECT_EQ(rows, c.rows) << c.width << " x" << c.vpExt;
  }
}

TEST(Lines, WidePenHasRoundEnds) {
  Bitmap b = whiteBitmap(40, 20);
  DC dc(b);
  auto sel = dc.select(Pen{PenStyle::Solid, 8, kBlack});
  dc.moveTo(10, 10);
  dc.lineTo(30, 10);
  EXPECT_EQ(b.pixel(6, 10), kBlack);   // the cap reaches half the width beyond the end
  EXPECT_EQ(b.pixel(34, 10), kWhite);  // ... but not further
  EXPECT_EQ(b.pixel(33, 10), kBlack);
  EXPECT_EQ(b.pixel(7, 6), kWhite);  // the cap is round, its corner stays clear
  EXPECT_EQ(b.pixel(20, 6), kBlack);
  EXPECT_EQ(b.pixel(20, 14), kWhite);
}

TEST(Lines, HugeWidePenUnderHeavyZoomIsQuick) {
  Bitmap b = whiteBitmap(200, 150);
  DC dc(b);
  dc.setMapMode(MapMode::Anisotropic);
  dc.setWindowExt(28000, 28000);
  dc.setViewportExt(84000000, 84000000);
  dc.setViewportOrg(-42000000, -42000000);
  auto sel = dc.select(Pen{PenStyle::Solid, 46, kBlack});  // 138000 pixels wide
  dc.moveTo(0, 14000);
  dc.lineTo(28000, 14000);
  EXPECT_EQ(countColour(b, kBlack), 200 * 150);
}

TEST(Lines, NotXorPenTwiceRestoresThePicture) {
  Bitmap b(30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) b.setPixel(x, y, rgb(std::uint8_t(x * 8), std::uint8_t(y * 12), 77));
  const Bitmap before = b;
  DC dc(b);
  dc.setRop2(Rop2::NotXorPen);
  const Point pts[] = {{1, 1}, {28, 3}, {20, 18}, {2, 15}, {1, 1}};
  dc.polyline(pts);
  EXPECT_NE(b, before);
  EXPECT_EQ(b.pixel(5, 1), Color(~(kBlack ^ before.pixel(5, 1)) & 0xFFFFFF));
  dc.polyline(pts);
  EXPECT_EQ(b, before);
}

TEST(Lines, WideNotXorPolylineTouchesEachPixelOnce) {
  Bitmap b = whiteBitmap(40, 40);
  DC dc(b);
  dc.setRop2(Rop2::NotXorPen);
  auto pen = dc.select(Pen{PenStyle::Solid, 6, kBlack});  // not-xor of black on white gives black
  const Point pts[] = {{5, 5}, {30, 5}, {30, 30}, {8, 20}};
  dc.polyline(pts);
  EXPECT_EQ(b.pixel(30, 5), kBlack);  // the joints are covered by two segments
  EXPECT_EQ(b.pixel(30, 30), kBlack);
  EXPECT_EQ(b.pixel(18, 5), kBlack);
  EXPECT_EQ(countColour(b, kBlack) + countColour(b, kWhite), 40 * 40);
  dc.polyline(pts);
  EXPECT_EQ(countColour(b, kWhite), 40 * 40);
}

TEST(Lines, PolylineLeavesPositionAlone) {
  Bitmap b = whiteBitmap(10, 10);
  DC dc(b);
  dc.moveTo(7, 7);
  const Point pts[] = {{0, 0}, {5, 0}, {5, 5}};
  dc.polyline(pts);
  EXPECT_EQ(dc.position(), (Point{7, 7}));
  EXPECT_EQ(b.pixel(5, 4), kBlack);
  EXPECT_EQ(b.pixel(5, 5), kWhite);
}

}  // namespace
