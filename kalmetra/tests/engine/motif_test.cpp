// The affine warp, the copy slots of each group and the transparent draw of a copy.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "grid_setup.h"
#include "kalmetra/grid.h"

using namespace kalmetra;

namespace {

// Every pixel a different colour: red from the column, green from the row.
paint::Bitmap Coded(int w, int h) {
  // Pixel (x, y) gets red 10x + 1 and green 10y + 1, so SourceColumn and SourceRow can recover its
  // position. The byte casts wrap once x or y passes 25, and every size used here is 9 or less.
  // Blue is fixed at 50, so no coded pixel equals 0xffffff, the value these tests skip as
  // unwritten.
  paint::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, paint::rgb(std::uint8_t(10 * x + 1), std::uint8_t(10 * y + 1), 50));
  return b;
}

// Inverts the red coding: red 31 gives (31 - 1) / 10 = column 3.
int SourceColumn(paint::Color c) { return (paint::red(c) - 1) / 10; }
int SourceRow(paint::Color c) { return (paint::green(c) - 1) / 10; }

}  // namespace

TEST(Warp, SixByFourOntoAxisParallelCellRepeatsColumnsAndRows) {
  CMotifBitmap m;
  m.m_nWarpShape = 2;
  const paint::Bitmap src = Coded(6, 4);
  // The arguments are corner A, the far ends B and C of its two edges, the source, the 1-based
  // slot (slot 1 lands in m_hCopies[0]) and the colour index. The cell here is 6 by 4, the
  // source's own size.
  m.Warp({10, 10}, {16, 10}, {10, 14}, &src, 1, 0);
  const paint::Bitmap& c = m.m_hCopies[0];
  // The 6 by 4 cell yields a 7 by 5 copy, one pixel more each way, so one source column and one
  // source row must be read twice.
  ASSERT_EQ(c.width(), 7);
  ASSERT_EQ(c.height(), 5);
  // Copy columns 3 and 4 both read source column 3, and copy rows 2 and 3 both read source row 2.
  const int cols[7] = {0, 1, 2, 3, 3, 4, 5}, rows[5] = {0, 1, 2, 2, 3};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(SourceColumn(c.pixel(x, 0)), cols[x]) << x;
  for (int y = 0; y < 5; ++y) EXPECT_EQ(SourceRow(c.pixel(0, y)), rows[y]) << y;
}

TEST(Warp, TurnedCellPlacesCornersAndLeavesMarginsTransparent) {
  CMotifBitmap m;
  m.m_nWarpShape = 2;
  const paint::Bitmap src = Coded(5, 5);
  // The corners span x 40..70 and y 25..50, with the fourth corner at B + C - A = (60, 25), so the
  // copy's origin is (40, 25).
  m.Warp({50, 50}, {40, 30}, {70, 45}, &src, 3, 0);
  const paint::Bitmap& c = m.m_hCopies[2];
  ASSERT_EQ(c.width(), 37);
  ASSERT_EQ(c.height(), 31);
  // A (50, 50) minus the origin gives (10, 25) for source (0, 0). B gives (0, 5) for the far end
  // of the top row, and C gives (30, 20) for the start of the bottom row.
  EXPECT_EQ(c.pixel(10, 25), src.pixel(0, 0));
  EXPECT_EQ(c.pixel(0, 5), src.pixel(4, 0));
  EXPECT_EQ(c.pixel(30, 20), src.pixel(0, 4));
  // The copy is 37 by 31, larger than the 30 by 25 box of its corners; its last column and last
  // row must stay 0xffffff.
  for (int y = 0; y < 31; ++y) EXPECT_EQ(c.pixel(36, y), 0xffffffu) << y;
  for (int x = 0; x < 37; ++x) EXPECT_EQ(c.pixel(x, 30), 0xffffffu) << x;
}

TEST(Warp, TriangleShapeWritesOnlyTheUpperLeftHalf) {
  CMotifBitmap m;
  // Shape 1 on A (0, 0), B (40, 0), C (0, 40): only source pixels with column + row < 5 may
  // appear, and both ends of that diagonal, (4, 0) and (0, 4), must appear.
  m.m_nWarpShape = 1;
  const paint::Bitmap src = Coded(5, 5);
  m.Warp({0, 0}, {40, 0}, {0, 40}, &src, 1, 0);
  const paint::Bitmap& c = m.m_hCopies[0];
  bool seen40 = false, seen04 = false;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const paint::Color p = c.pixel(x, y);
      if (p == 0xffffffu) continue;
      EXPECT_LT(SourceColumn(p) + SourceRow(p), 5) << x << "," << y;
      seen40 |= SourceColumn(p) == 4 && SourceRow(p) == 0;
      seen04 |= SourceColumn(p) == 0 && SourceRow(p) == 4;
    }
  EXPECT_TRUE(seen40);
  EXPECT_TRUE(seen04);
}

TEST(Warp, DegenerateInputLeavesNoCopyAndNoNaN) {
  CMotifBitmap m;
  m.m_nWarpShape = 2;
  const paint::Bitmap one(1, 7), src = Coded(4, 4);
  // A source one pixel wide is still spread along the whole 30-pixel edge AB.
  m.Warp({0, 0}, {30, 0}, {0, 30}, &one, 1, 0);  // one pixel wide: stretched over the cell
  EXPECT_GE(m.m_hCopies[0].width(), 30);
  m.Warp({0, 0}, {10, 10}, {20, 20}, &src, 2, 0);  // collinear
  EXPECT_TRUE(m.m_hCopies[1].empty());
  // NaN, collinear and huge corners each leave their slot empty.
  m.Warp({NAN, 0}, {10, 0}, {0, 10}, &src, 3, 0);
  EXPECT_TRUE(m.m_hCopies[2].empty());
  m.Warp({0, 0}, {1e12, 0}, {0, 10}, &src, 4, 0);
  EXPECT_TRUE(m.m_hCopies[3].empty());
  // Slot 5 was never written before this call, so finding it empty shows that the null source
  // wrote nothing.
  m.Warp({0, 0}, {10, 0}, {0, 10}, nullptr, 5, 0);  // no source: slot untouched
  EXPECT_TRUE(m.m_hCopies[4].empty());
  // Flatness is judged against the cell's size: a long sliver is degenerate, a small cell is not.
  for (int shape = 1; shape <= 3; ++shape) {
    m.m_nWarpShape = shape;
    // The cross product of B - A and C - A is 2000 * 2000.0000001 - 2000 * 2000 = 2e-4, tiny next
    // to squared edges near 8e6.
    m.Warp({0, 0}, {2000, 2000}, {2000, 2000 + 1e-7}, &src, 6, 0);  // thousands of pixels each way
    EXPECT_TRUE(m.m_hCopies[5].empty()) << shape;
    // The cross product is 100 * 1.35e-8 = 1.35e-6 against squared edges of 1e4, a ratio near
    // 1.35e-10.
    m.Warp({0, 0}, {0, 100}, {-1.35e-8, 100}, &src, 7, 0);  // passed an absolute test
    EXPECT_TRUE(m.m_hCopies[6].empty()) << shape;
  }
  m.m_nWarpShape = 2;
  // Its cross product, 4e-4, equals the product of its two edge lengths, the largest it can be, so
  // a test scaled to the cell's size passes it.
  m.Warp({0, 0}, {0.02, 0}, {0, 0.02}, &src, 8, 0);  // tiny but square: no copy only for want of pixels
  m.Warp({0, 0}, {4, 0}, {0, 4}, &src, 9, 0);
  // Index 8 holds slot 9, the 4 by 4 cell from the line before, which must be built.
  EXPECT_FALSE(m.m_hCopies[8].empty());
}

TEST(Warp, ColourIndexPermutesChannels) {
  struct Case {
    paint::Color in;
    int index;
    paint::Color out;
  } cases[] = {
      {paint::rgb(10, 20, 30), 0, paint::rgb(10, 20, 30)}, {paint::rgb(10, 20, 30), 1, paint::rgb(20, 30, 10)},
      {paint::rgb(10, 20, 30), 2, paint::rgb(30, 10, 20)}, {paint::rgb(10, 20, 30), 3, paint::rgb(30, 0, 30)},
      {paint::rgb(30, 20, 10), 3, paint::rgb(30, 30, 0)},  {paint::rgb(20, 30, 10), 3, paint::rgb(0, 30, 30)},
      {paint::rgb(10, 20, 20), 3, paint::rgb(20, 10, 20)}, {paint::rgb(77, 77, 77), 3, paint::rgb(77, 77, 77)},
  };
  // Index 0 keeps (r, g, b), 1 gives (g, b, r) and 2 gives (b, r, g). Index 3 is no rotation; the
  // table rows fix its results, and a grey input comes out unchanged.
  for (const auto& c : cases) EXPECT_EQ(CMotifBitmap::PermuteColour(c.in, c.index), c.out) << c.index;
  // With the colour-copies flag off every index draws the plain colours.
  CMotifBitmap m;
  m.m_nWarpShape = 2;
  const paint::Bitmap src = Coded(3, 3);
  // Slot 1 with colour index 2: with the colour-copies flag at its default, pixel (1, 1) keeps its
  // source colour.
  m.Warp({0, 0}, {2, 0}, {0, 2}, &src, 1, 2);
  EXPECT_EQ(m.m_hCopies[0].pixel(1, 1), src.pixel(1, 1));
}

namespace {
// Group code, the three edge operations, and the 1-based slots expected to be marked used.
struct SlotCase {
  const char* name;
  int group, ops[3];
  std::vector<int> slots;  // slots that are built
};
}  // namespace

TEST(Variants, SlotsPerGroup) {
  // Group 12 builds eight slots only when one op is 4, groups 20 and 30 build slot 1 alone, and
  // hex group 23 builds three.
  const SlotCase cases[] = {
      {"p1", 1, {1, 1, 1}, {1, 2}},
      {"pmm", 6, {5, 5, 5}, {1, 2, 3, 4}},
      {"p4m", 11, {4, 4, 4}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"p4g no mirror", 12, {3, 3, 3}, {1}},
      {"p4g mirror b", 12, {3, 4, 3}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"p3", 13, {3, 3, 3}, {1, 2, 3}},
      {"p3ml", 14, {4, 4, 4}, {1, 2, 3, 4, 5, 6}},
      {"p6m", 17, {4, 4, 4}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"p4 no half-turn", 20, {3, 3, 3}, {1}},
      {"outside", 30, {1, 1, 1}, {1}},
      {"hex p1", 23, {1, 1, 1}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    // PlanVariants returns twelve jobs; job k describes slot k + 1.
    const auto plan = CMotifBitmap::PlanVariants({0, 0}, {60, 0}, {0, 60}, c.group, c.ops[0], c.ops[1], c.ops[2]);
    std::vector<int> built;
    for (int k = 0; k < 12; ++k)
      if (plan[k].used) built.push_back(k + 1);
    EXPECT_EQ(built, c.slots) << c.name;
  }
}

namespace {

// One slot's recipe written as the group table has it: "W(A',B,C)1", "R(-120)(A,B,C')0", "LR1",
// "TB2" (the digit is the colour index; angles in degrees).
struct Recipe {
  int slot;
  std::string text;
};

// Mirror image of p in the line through a and b. t projects p onto the line, a + t (b - a) is the
// foot, and 2 * foot - p is the mirror. For example, p (0, 1) in the x-axis gives t = 0, foot (0,
// 0) and result (0, -1).
paint::PointD Reflect(paint::PointD p, paint::PointD a, paint::PointD b) {
  const double dx = b.x - a.x, dy = b.y - a.y, t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  return {2 * (a.x + t * dx) - p.x, 2 * (a.y + t * dy) - p.y};
}

void ExpectRecipe(const VariantJob& job, const std::string& text, paint::PointD A, paint::PointD B, paint::PointD C,
                  const std::string& where) {
  ASSERT_TRUE(job.used) << where;
  // The recipe's last character is the colour index digit.
  EXPECT_EQ(job.colour, text.back() - '0') << where;
  if (text.rfind("LR", 0) == 0 || text.rfind("TB", 0) == 0) {
    // LR and TB recipes are pure flips, 1 for left-right and 2 for top-bottom, with no turn and
    // the cell's own corners.
    EXPECT_EQ(job.flip, text[0] == 'L' ? 1 : 2) << where;
    EXPECT_EQ(job.angle, 0) << where;
    EXPECT_EQ(job.p[0], A) << where;
    EXPECT_EQ(job.p[1], B) << where;
    EXPECT_EQ(job.p[2], C) << where;
    return;
  }
  EXPECT_EQ(job.flip, 0) << where;
  double degrees = 0;
  // open indexes the '(' before the point list: 1 for W(...), and just past the angle's ')' for
  // R(...).
  std::size_t open = 1;
  if (text[0] == 'R') {
    const std::size_t close = text.find(')');
    // For "R(-120)(A,B,C)1" close is 6, so the angle text is substr(2, 4) = "-120" and open
    // becomes 7.
    degrees = std::stod(text.substr(2, close - 2));
    open = close + 1;
  }
  EXPECT_NEAR(job.angle, degrees * std::numbers::pi / 180, 1e-12) << where;
  // The three points inside the last parentheses, each A, B or C, primed for its mirror image.
  const std::string pts = text.substr(open + 1, text.rfind(')') - open - 1);
  std::vector<paint::PointD> expect;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const char n = pts[i];
    if (n != 'A' && n != 'B' && n != 'C') continue;
    const bool primed = i + 1 < pts.size() && pts[i + 1] == '\'';
    paint::PointD q = n == 'A' ? A : n == 'B' ? B : C;
    // A primed point is its mirror in the line through the other two: A' in BC, B' in AC, C' in
    // AB.
    if (primed) q = n == 'A' ? Reflect(A, B, C) : n == 'B' ? Reflect(B, A, C) : Reflect(C, A, B);
    expect.push_back(q);
  }
  // A recipe naming anything but exactly three points fails here instead of comparing a short
  // list.
  ASSERT_EQ(expect.size(), 3u) << where;
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(job.p[j].x, expect[j].x, 1e-9) << where << " point " << j;
    EXPECT_NEAR(job.p[j].y, expect[j].y, 1e-9) << where << " point " << j;
  }
}

}  // namespace

// Every slot of every group's arrangement, against the table written out by hand.
TEST(Variants, EverySlotOfEveryGroupFollowsItsRecipe) {
  struct Case {
    int group, ops[3];
    std::vector<Recipe> slots;  // slots 2..; slot 1 is always W(A,B,C)0
  } cases[] = {
      {1, {1, 1, 1}, {{2, "W(A,B,C)1"}}},
      {2, {2, 1, 2}, {{2, "R(180)(A,B,C)1"}}},
      {3, {1, 5, 1}, {{2, "LR1"}}},
      {3, {5, 1, 5}, {{2, "TB1"}}},
      {4, {1, 6, 1}, {{2, "TB1"}}},
      {4, {6, 1, 6}, {{2, "LR1"}}},
      {5, {5, 6, 5}, {{2, "TB1"}}},
      {5, {6, 5, 6}, {{2, "LR1"}}},
      {6, {5, 5, 5}, {{2, "LR1"}, {3, "R(180)(A,B,C)3"}, {4, "TB2"}}},
      {7, {5, 1, 2}, {{2, "R(180)(A,B,C)1"}, {3, "LR3"}, {4, "TB2"}}},
      {7, {2, 1, 5}, {{2, "TB1"}, {3, "LR3"}, {4, "R(180)(A,B,C)2"}}},
      {7, {1, 5, 1}, {{2, "LR1"}, {3, "TB3"}, {4, "R(180)(A,B,C)2"}}},
      {7, {2, 1, 1}, {{2, "R(180)(A,B,C)1"}, {3, "TB3"}, {4, "LR2"}}},
      {8, {6, 6, 6}, {{2, "TB1"}, {3, "R(180)(A,B,C)3"}, {4, "LR2"}}},
      {9, {2, 5, 5}, {{2, "R(180)(A,B,C)1"}, {3, "LR2"}, {4, "TB3"}}},
      {9, {5, 5, 2}, {{2, "R(180)(A,B,C)1"}, {3, "LR2"}, {4, "TB3"}}},
      {9, {5, 2, 2}, {{2, "LR1"}, {3, "TB2"}, {4, "R(180)(A,B,C)3"}}},
      {10, {4, 4, 4}, {{2, "R(90)(A,B,C)1"}, {3, "R(180)(A,B,C)3"}, {4, "R(270)(A,B,C)2"}}},
      {11,
       {4, 4, 4},
       {{2, "W(A',B,C)1"},
        {3, "W(A,C,B')2"},
        {4, "W(A,B,C')3"},
        {5, "W(A',C,B)0"},
        {6, "W(A,C,B)1"},
        {7, "W(A,C',B)2"},
        {8, "W(A,B',C)3"}}},
      {12,
       {4, 3, 3},
       {{2, "W(A',B,C)1"},
        {3, "W(A,B,C')2"},
        {4, "W(A,C,B')3"},
        {5, "W(A',C,B)0"},
        {6, "W(A,C,B)1"},
        {7, "W(A,B',C)2"},
        {8, "W(A,C',B)3"}}},
      {12,
       {3, 4, 3},
       {{2, "W(A,B',C)1"},
        {3, "W(A',B,C)2"},
        {4, "W(C',B,A)3"},
        {5, "W(C,B',A)0"},
        {6, "W(C,B,A)1"},
        {7, "W(A,B,C')2"},
        {8, "W(C,B,A')3"}}},
      {12,
       {3, 3, 4},
       {{2, "W(A,B,C')1"},
        {3, "W(A,B',C)2"},
        {4, "W(B,A',C)3"},
        {5, "W(B,A,C')0"},
        {6, "W(B,A,C)1"},
        {7, "W(A',B,C)2"},
        {8, "W(B',A,C)3"}}},
      {13, {3, 3, 3}, {{2, "R(120)(A,B,C)1"}, {3, "R(240)(A,B,C)2"}}},
      {14, {4, 4, 4}, {{2, "W(A',B,C)1"}, {3, "W(B,C,A)2"}, {4, "W(A,B,C')0"}, {5, "W(C,A,B)1"}, {6, "W(A,B',C)2"}}},
      {15,
       {4, 2, 2},
       {{2, "R(-120)(A,B,C)1"},
        {3, "R(120)(A,B,C)2"},
        {4, "R(-120)(A',B,C)0"},
        {5, "R(120)(A',B,C)1"},
        {6, "W(A',B,C)2"}}},
      {15,
       {2, 4, 2},
       {{2, "R(-120)(A,B,C)1"},
        {3, "R(120)(A,B,C)2"},
        {4, "R(-120)(A,B',C)0"},
        {5, "R(120)(A,B',C)1"},
        {6, "W(A,B',C)2"}}},
      {15,
       {2, 2, 4},
       {{2, "R(-120)(A,B,C)1"},
        {3, "R(120)(A,B,C)2"},
        {4, "R(-120)(A,B,C')0"},
        {5, "R(120)(A,B,C')1"},
        {6, "W(A,B,C')2"}}},
      {16,
       {1, 2, 2},
       {{2, "R(-120)(A,B,C)1"},
        {3, "R(120)(A,B,C)2"},
        {4, "R(-120)(A',C,B)0"},
        {5, "R(120)(A',C,B)1"},
        {6, "W(A',C,B)2"}}},
      {16,
       {2, 1, 2},
       {{2, "R(-120)(A,B,C)1"},
        {3, "R(120)(A,B,C)2"},
        {4, "R(-120)(C,B',A)0"},
        {5, "R(120)(C,B',A)1"},
        {6, "W(C,B',A)2"}}},
      {16,
       {2, 2, 1},
       {{2, "R(-120)(A,B,C)1"},
        {3, "R(120)(A,B,C)2"},
        {4, "R(-120)(B,A,C')0"},
        {5, "R(120)(B,A,C')1"},
        {6, "W(B,A,C')2"}}},
      {17,
       {4, 4, 4},
       {{2, "W(A,B',C)1"},
        {3, "R(-120)(A,B,C)0"},
        {4, "R(120)(A,B,C')1"},
        {5, "R(120)(A,B,C)0"},
        {6, "W(A,B,C')1"},
        {7, "R(60)(A,B',C)3"},
        {8, "R(-60)(A,B,C)2"},
        {9, "R(-60)(A,B',C)3"},
        {10, "R(-180)(A,B,C)2"},
        {11, "W(A',B,C)3"},
        {12, "R(60)(A,B,C)2"}}},
      {18, {4, 1, 1}, {{2, "R(180)(A,B,C)1"}, {3, "W(A',B,C)2"}, {4, "R(180)(A',B,C)3"}}},
      {18, {1, 4, 1}, {{2, "R(180)(A,B,C)1"}, {3, "W(A,B',C)2"}, {4, "R(180)(A,B',C)3"}}},
      {18, {1, 1, 4}, {{2, "R(180)(A,B,C)1"}, {3, "W(A,B,C')2"}, {4, "R(180)(A,B,C')3"}}},
      {19, {1, 1, 1}, {{2, "R(180)(A,B,C)1"}}},
      {20, {1, 3, 3}, {{2, "W(A',C,B)1"}, {3, "W(A,C',B)2"}, {4, "W(A,C,B')3"}}},
      {20, {3, 1, 3}, {{2, "W(C,B',A)1"}, {3, "W(C,B,A')2"}, {4, "W(C',B,A)3"}}},
      {20, {3, 3, 1}, {{2, "W(B,A,C')1"}, {3, "W(B',A,C)2"}, {4, "W(B,A',C)3"}}},
      // Column a of group 21 with slots 2 and 4 traded, so that the copies match the neighbour rule.
      {21, {1, 4, 4}, {{2, "W(A,B,C')1"}, {3, "W(A,B',C')2"}, {4, "W(A,B',C)3"}}},
      {21, {4, 1, 4}, {{2, "W(A',B,C)1"}, {3, "W(A',B,C')2"}, {4, "W(A,B,C')3"}}},
      {21, {4, 4, 1}, {{2, "W(A,B',C)1"}, {3, "W(A',B',C)2"}, {4, "W(A',B,C)3"}}},
      {22, {3, 3, 3}, {{2, "R(-120)(A,B,C)1"}, {3, "R(-240)(A,B,C)2"}}},
      {23, {1, 1, 1}, {{2, "W(A,B,C)1"}, {3, "W(A,B,C)2"}}},
      {24, {1, 2, 2}, {{2, "R(180)(A,B,C)1"}}},
  };
  // A cell running counter-clockwise in the y-down sense (cross > 0), so angles keep their sign.
  const paint::PointD A{0, 0}, B{60, 0}, C{10, 50};
  // The cross product of B - A and C - A is 60 * 50 - 0 * 10 = 3000.
  for (const auto& c : cases) {
    const auto plan = CMotifBitmap::PlanVariants(A, B, C, c.group, c.ops[0], c.ops[1], c.ops[2]);
    const std::string name = "group " + std::to_string(c.group) + " ops " + std::to_string(c.ops[0]) +
                             std::to_string(c.ops[1]) + std::to_string(c.ops[2]);
    // Slot 1 of every case is checked as the plain warp in colour 0, since no table entry lists
    // it.
    ExpectRecipe(plan[0], "W(A,B,C)0", A, B, C, name + " slot 1");
    std::vector<bool> listed(12, false);
    listed[0] = true;
    for (const auto& r : c.slots) {
      listed[r.slot - 1] = true;
      ExpectRecipe(plan[r.slot - 1], r.text, A, B, C, name + " slot " + std::to_string(r.slot));
    }
    // Every slot a case does not list must be unused, so any extra job fails the test.
    for (int k = 0; k < 12; ++k) {
      if (!listed[k]) {
        EXPECT_FALSE(plan[k].used) << name << " slot " << k + 1;
      }
    }
  }
}

TEST(Variants, ArrangementsChosenByTheColumns) {
  const paint::PointD A{0, 0}, B{60, 0}, C{0, 60};
  auto plan = [&](int g, int a, int b, int c) { return CMotifBitmap::PlanVariants(A, B, C, g, a, b, c); };
  // Group 1: slot 2 is the same warp as slot 1 in another colour.
  auto p1 = plan(1, 1, 1, 1);
  EXPECT_EQ(p1[1].target(), p1[0].target());
  EXPECT_EQ(p1[1].colour, 1);
  // Group 7: column c's mirror wins over column b's: slot 2 flips top to bottom.
  EXPECT_EQ(plan(7, 1, 5, 5)[1].flip, 2);
  EXPECT_EQ(plan(7, 1, 5, 1)[1].flip, 1);
  // Group 9: a = 2 turns first whatever b and c are; b = c = 2 mirrors first.
  EXPECT_NE(plan(9, 2, 2, 2)[1].angle, 0);
  EXPECT_EQ(plan(9, 5, 2, 2)[1].flip, 1);
  // Group 12 with the mirror in b: slot 4 is W(C', B, A).
  auto p4g = plan(12, 3, 4, 3);
  // C' is C (0, 60) mirrored in AB, which is the x-axis here, giving (0, -60) as the first target
  // point, with A last.
  const auto t = p4g[3].target();
  EXPECT_NEAR(t[0].x, 0, 1e-9);
  EXPECT_NEAR(t[0].y, -60, 1e-9);
  EXPECT_EQ(t[2], A);
}

TEST(Variants, TurnsFollowTheOrientationOfTheCell) {
  // The two cells are mirror images in AB: the cross product of B - A and C - A is -3120 for the
  // first and +3120 for the second.
  const auto ccw = CMotifBitmap::PlanVariants({0, 0}, {60, 0}, {30, -52}, 17, 4, 4, 4);
  const auto cw = CMotifBitmap::PlanVariants({0, 0}, {60, 0}, {30, 52}, 17, 4, 4, 4);
  // Every slot's turn changes sign with the cell's orientation.
  for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(ccw[k].angle, -cw[k].angle) << k + 1;
  EXPECT_NEAR(cw[2].angle, -2 * std::numbers::pi / 3, 1e-12);  // slot 3: R(-2pi/3) on a positive cell
}

TEST(Variants, BuildWithoutMotifBuildsNothingAndOutsideCodeKeepsShape) {
  CMotifBitmap m;
  const paint::PointD ref[4] = {};
  // With no motif set, building group 11 leaves the warp shape at 1 and every slot empty.
  m.BuildVariants({0, 0}, {20, 0}, {0, 20}, 11, 4, 4, 4, ref, false);
  EXPECT_EQ(m.m_nWarpShape, 1);
  for (const auto& c : m.m_hCopies) EXPECT_TRUE(c.empty());
  m.SetMotif(Coded(4, 4));
  // Code 99 has no arrangement: slot 1 is still built with shape 1, and slot 2 is not.
  m.BuildVariants({0, 0}, {20, 0}, {0, 20}, 99, 1, 1, 1, ref, false);
  EXPECT_EQ(m.m_nWarpShape, 1);
  EXPECT_FALSE(m.m_hCopies[0].empty());
  EXPECT_TRUE(m.m_hCopies[1].empty());
}

TEST(DrawVariant, TransparentPixelsLeaveTheTargetAndBadCodesDrawNothing) {
  CMotifBitmap m;
  paint::Bitmap motif(4, 3);
  motif.fill(0xffffff);
  motif.setPixel(1, 1, paint::rgb(200, 0, 0));
  m.SetMotif(motif);
  const paint::PointD ref[4] = {};
  // The 4 by 3 motif is white except for red at (1, 1), warped onto a 3 by 2 cell into slot 1.
  m.BuildVariants({0, 0}, {3, 0}, {0, 2}, 1, 1, 1, 1, ref, false);
  paint::Bitmap target(10, 10);
  target.fill(paint::rgb(0, 0, 255));
  const paint::Bitmap before = target;
  paint::DC dc(target);
  // Codes 0, 13 and -1 draw nothing, so the target must still equal its saved state.
  for (int code : {0, 13, -1}) m.DrawVariant(dc, 2, 2, code);
  EXPECT_EQ(target, before);
  // Slot 1 drawn at (2, 2) puts the copy's red pixel at (3, 3); each white pixel leaves the blue
  // beneath it.
  m.DrawVariant(dc, 2, 2, 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(target.pixel(x, y), (x == 3 && y == 3) ? paint::rgb(200, 0, 0) : paint::rgb(0, 0, 255))
          << x << "," << y;
  // A copy wholly of the transparent colour changes nothing; neither does drawing off the target.
  m.m_crTransparent = paint::rgb(200, 0, 0);
  // These calls reach past the top-left corner, past the bottom-right corner and wholly off the 10
  // by 10 target; nothing is asserted after them.
  m.DrawVariant(dc, -1, -1, 1);
  m.DrawVariant(dc, 9, 8, 1);
  m.DrawVariant(dc, -50, 400, 1);
}

TEST(DrawVariant, MappedTargetGetsTheSameMaskedPicture) {
  CMotifBitmap m;
  paint::Bitmap motif(3, 3);
  motif.fill(0xffffff);
  motif.setPixel(0, 0, paint::rgb(0, 200, 0));
  m.SetMotif(motif);
  const paint::PointD ref[4] = {};
  m.BuildVariants({0, 0}, {2, 0}, {0, 2}, 1, 1, 1, 1, ref, false);
  paint::Bitmap a(8, 8), b(8, 8);
  a.fill(paint::kBlack);
  b.fill(paint::kBlack);
  paint::DC da(a), db(b);
  db.setMapMode(paint::MapMode::Anisotropic);  // identity scale, but through the general path
  db.setWindowExt(1, 1);
  db.setViewportExt(1, 1);
  m.DrawVariant(da, 2, 3, 1);
  m.DrawVariant(db, 2, 3, 1);
  // The mapped context must give the same pixels as the plain one, with the green corner at (2,
  // 3).
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.pixel(2, 3), paint::rgb(0, 200, 0));
}

TEST(Draw, CellPositionsOutlinesAndCircles) {
  CGrid g;
  g.SetDrawArea({});
  CGridCell cell;
  // The corners round to the nearest pixel: (10.6, 10.2) to (11, 10), (70.5, 20.4) to (71, 20),
  // (20.45, 70.7) to (20, 71), and (80.2, 80.9) to (80, 81).
  cell.pt[0] = {10.6, 10.2};
  cell.pt[1] = {70.5, 20.4};
  cell.pt[2] = {20.45, 70.7};
  cell.pt[3] = {80.2, 80.9};
  cell.variant = 1;
  // A one-pixel motif in slot 1 marks where the copy goes.
  paint::Bitmap dot(2, 2);
  dot.fill(paint::rgb(0, 255, 0));
  g.SetMotif(dot);
  ChangeLattice(g, [](LatticeSettings& s) {
    s.type = kalmetra::kQuad;
    s.cell = {{{0, 0}, {0.5, 0}, {0, 0.5}, {}}};
  });
  g.RebuildCopies(1);
  paint::Bitmap target(100, 100);
  target.fill(paint::kWhite);
  paint::DC dc(target);
  auto brush = dc.select(paint::Brush::solid(paint::rgb(255, 0, 0)));
  g.SetShowLattice(false);
  // With the lattice hidden only the copy is drawn. Its top-left pixel sits at the rounded first
  // corner (11, 10), and the white pixels to its left and above show nothing spills over.
  g.DrawCell(dc, cell, true);
  EXPECT_EQ(target.pixel(11, 10), paint::rgb(0, 255, 0));
  EXPECT_EQ(target.pixel(10, 10), paint::kWhite);
  EXPECT_EQ(target.pixel(11, 9), paint::kWhite);
  g.SetShowLattice(true);
  // With the lattice shown, this call adds circles filled with the selected red brush at the
  // corners, and a black outline.
  g.DrawCell(dc, cell, false);
  // Circles: filled with the brush around (11, 10), (71, 20), (20, 71), (80, 81).
  for (auto [x, y] : {std::pair{71, 20}, {20, 71}, {80, 81}}) EXPECT_EQ(target.pixel(x, y), paint::rgb(255, 0, 0)) << x;
  // The outline passes through (21, 71) -> (11, 11): its midpoint is black.
  EXPECT_EQ(target.pixel(16, 41), paint::kBlack);
  EXPECT_EQ(target.pixel(76, 51), paint::kBlack);  // (71, 21) -> (81, 81)
}

TEST(Draw, TriangleAndHexagonCopiesGoToTheirMotifArea) {
  paint::PointD area[4];
  const paint::PointD &a = area[0], &b = area[1], &c = area[2];
  const paint::PointD hex[4] = {{20, 30}, {50, 10}, {110, 10}, {140, 60}};
  // P4 = P3 + P0 - P1 completes the hexagon; here P4 = (110, 80), so the box runs x 20..140 and y
  // from edge P1P2 at 10 down to 80.
  CGrid::MotifArea(kalmetra::kHexagon, hex, area);
  EXPECT_EQ(a, (paint::PointD{20, 10}));
  EXPECT_EQ(b, (paint::PointD{140, 10}));
  EXPECT_EQ(c, (paint::PointD{20, 80}));
  const paint::PointD slanted[4] = {{0, 40}, {20, 10}, {60, 20}, {80, 60}};
  CGrid::MotifArea(kalmetra::kHexagon, slanted, area);
  // A and B lie on the line P1P2; C - A runs parallel to P4 - P2.
  const double side = (b.x - a.x) * (20 - 10) - (b.y - a.y) * (60 - 20);
  EXPECT_NEAR(side, 0, 1e-9);
  // P4 = P3 + P0 - P1 = (60, 90).
  const paint::PointD p4{80 + 0 - 20, 60 + 40 - 10};
  EXPECT_NEAR((c.x - a.x) * (p4.y - 20) - (c.y - a.y) * (p4.x - 60), 0, 1e-9);
  // A vertical edge P1P2 gets the box the lines bound, not the axis-aligned one of a horizontal
  // edge, which here would collapse to a point (A = B = (10, 20)).
  const paint::PointD upright[4] = {{10, 0}, {0, 20}, {0, 40}, {10, 60}};
  // Edge P1P2 is the line x = 0, and P4 = (10, 60) + (10, 0) - (0, 20) = (20, 40). So A and B span
  // y 0..60, the heights of P0 and P3, and C - A = (20, 0) reaches P4's x.
  CGrid::MotifArea(kalmetra::kHexagon, upright, area);
  EXPECT_NEAR(a.x, 0, 1e-9);
  EXPECT_NEAR(a.y, 0, 1e-9);
  EXPECT_NEAR(b.x, 0, 1e-9);
  EXPECT_NEAR(b.y, 60, 1e-9);
  EXPECT_NEAR(c.x, 20, 1e-9);
  EXPECT_NEAR(c.y, 0, 1e-9);
}

// The triangle (90, 90), (10, 90), (50, 159.28): its completed parallelogram reaches x = -30, and
// -29.5 truncates toward zero, so the copy goes to (-29, 90).
TEST(Draw, TriangleCopyGoesToTheTruncatedCornerOfItsParallelogram) {
  CGrid g;
  g.SetShowLattice(false);
  ChangeLattice(g, [](LatticeSettings& s) {
    s.type = kalmetra::kTriangle;
    s.cell = {{{90, 90}, {10, 90}, {50, 159.28}, {-30, 159.28}}};
  });
  const CGridCell& m = g.CellModel();
  g.SetMotif(Coded(9, 7));
  g.RebuildCopies(19);
  paint::Bitmap drawn(200, 200);
  {
    paint::DC dc(drawn);
    g.DrawCell(dc, m, true);
  }
  // Draws slot 1 alone at (x, 90) on a fresh bitmap, for comparison with the cell drawn through
  // the grid.
  auto at = [&](int x) {
    paint::Bitmap b(200, 200);
    paint::DC dc(b);
    g.Motif().DrawVariant(dc, x, 90, 1);
    return b;
  };
  // Only x = -29 reproduces the grid's drawing; one pixel either way differs.
  EXPECT_EQ(drawn, at(-29));
  EXPECT_NE(drawn, at(-30));
  EXPECT_NE(drawn, at(-28));
}

TEST(Draw, StampedCirclesAndDirectCopiesMatchTheDeviceContextsOwnDrawing) {
  // The fast paths (Text mapping) and the device context's general drawing give the same pixels.
  auto render = [](bool mapped) {
    CGrid g;
    g.SetDrawArea({0, 0, 300, 200});
    g.SetModelCell({{{100.3, 80.7}, {150.2, 90.1}, {110.9, 130.4}, {160.8, 139.8}}});
    paint::Bitmap motif(9, 7);
    motif.fill(0xffffff);
    for (int i = 0; i < 7; ++i) motif.setPixel(i, i, paint::rgb(0, 0, 200));
    g.SetMotif(motif);
    g.MarkDirty();
    paint::Bitmap target(300, 200);
    target.fill(paint::rgb(250, 240, 230));
    paint::DC dc(target);
    dc.setWindowOrg(-7, 5);  // a scrolled view
    if (mapped) {
      dc.setMapMode(paint::MapMode::Anisotropic);
      dc.setWindowExt(1, 1);
      dc.setViewportExt(1, 1);
    }
    auto brush = dc.select(paint::Brush::solid(paint::kWhite));
    // The true argument lets Draw rebuild the copies that MarkDirty left pending, as the last test
    // checks.
    g.Draw(dc, true, 1);
    return target;
  };
  const paint::Bitmap fast = render(false), general = render(true);
  // Text mapping and the 1:1 anisotropic mapping, under the same window origin, must give
  // identical pixels.
  EXPECT_EQ(fast, general);
  int ink = 0;
  for (auto px : fast.rgbPixels()) ink += px == paint::rgb(0, 0, 200);
  // The seven-pixel diagonal, repeated over many cells, must leave more than 100 dark-blue pixels.
  EXPECT_GT(ink, 100);
}

TEST(Draw, RebuildsCopiesOnlyWithMotifs) {
  CGrid g;
  g.SetDrawArea({0, 0, 200, 200});
  g.SetMotif(paint::Bitmap(4, 4));
  paint::Bitmap target(200, 200);
  paint::DC dc(target);
  ChangeLattice(g, [](LatticeSettings& s) {
    s.type = kalmetra::kTriangle;
    s.group = 19;
    // s.cell[3] keeps the lattice's old fourth corner; the last check shows the model holding (90,
    // 50) + (50, 90) - (50, 50) = (90, 90) afterwards.
    s.cell = {{{50, 50}, {90, 50}, {50, 90}, s.cell[3]}};
  });
  g.MarkDirty();
  g.Draw(dc, false, 19);  // while dragging: no copies, the rebuild stays pending
  EXPECT_TRUE(g.Dirty());
  EXPECT_TRUE(g.Motif().m_hCopies[0].empty());
  // With true the pending rebuild runs, which clears the dirty flag and fills slot 1.
  g.Draw(dc, true, 19);
  EXPECT_FALSE(g.Dirty());
  EXPECT_FALSE(g.Motif().m_hCopies[0].empty());
  EXPECT_EQ(g.CellModel().pt[3], (paint::PointD{90, 90}));  // P1 + P2 - P0 kept in the model
}
