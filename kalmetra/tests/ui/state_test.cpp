// Tool-state word, lattice defaults, mode buttons, mouse editing and the panel picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <stdexcept>

#include "kalmetra/error.h"
#include "kalmetra/ui/core/failure.h"
#include "kalmetra/ui/core/mouse_edit.h"
#include "kalmetra/ui/core/panel_picture.h"
#include "kalmetra/ui/core/state.h"

using namespace kalmetra;
using namespace kalmetra::toolstate;

TEST(ToolState, NewDocumentLatticeAndModeCommands) {
  EXPECT_EQ(kNewDocument, 82u);
  // a lattice command leaves exactly one lattice bit, a mode command one mode bit
  const std::uint32_t noisy = 0x1000 | kTriangleBit | kHexagonBit | kFreeMove | kZoom | kMotif;
  const std::uint32_t q = applyLattice(noisy, kQuad);
  EXPECT_EQ(q & (kTriangleBit | kQuadBit | kHexagonBit), kQuadBit);
  EXPECT_EQ(q & 0x1000, 0u);  // clearing drops the bits above 0x400
  EXPECT_EQ(applyLattice(82, kHexagon), 0x62u);
  EXPECT_EQ(applyLattice(82, kTriangle), 0x4Au);
  const std::uint32_t m = applyMode(0x1000 | 82 | kZoom, 4);
  EXPECT_EQ(m, kLatticeShown | kQuadBit | kRotate);
  EXPECT_EQ(clear(0x1003, kMotif), 0x2u);
  EXPECT_EQ(set(0x1000, kMotif), 0x1001u);
  EXPECT_EQ(modeFromWord(82), 0);
  EXPECT_EQ(modeFromWord(kSkewDiagonals | kQuadBit), 3);
  EXPECT_FALSE(modeFromWord(kQuadBit));
  EXPECT_EQ(modeOfCommand(kCmdSkewDiagonals), 3);
  EXPECT_EQ(modeOfCommand(kCmdRotate), 4);
  EXPECT_EQ(modeOfCommand(kCmdModeOff), -1);
}

TEST(LatticeDefaults, MasksGroupsAndCells) {
  const auto& t = latticeDefaults(kTriangle);
  EXPECT_EQ(t.enableMask, 0xE00u);
  EXPECT_EQ(t.generators, 3);
  EXPECT_EQ(t.group, 14);
  EXPECT_NEAR(t.cell[2].y, 20.718, 0.001);
  // the default masks tick a combination that the panel allows and that names the default group
  for (LatticeType lt : {kTriangle, kQuad, kHexagon}) {
    const auto& d = latticeDefaults(lt);
    EXPECT_EQ(enabledBoxes(lt, d.enableMask), d.enableMask);
    const auto c = classify(lt, d.enableMask, 0, 0, d.cell, d.cell);
    EXPECT_EQ(c.group, d.group);
    EXPECT_EQ(c.generators, d.generators);
  }
  EXPECT_EQ(latticeDefaults(kQuad).enableMask, 15u);
  EXPECT_EQ(latticeDefaults(kHexagon).enableMask, 7u);
  EXPECT_EQ(latticeDefaults(kHexagon).cell[3].x, 140);
  EXPECT_EQ(edgeOperations(kTriangle, t.enableMask), (std::array<int, 4>{4, 4, 4, 0}));
}

TEST(ModeButtons, TableByPanelAndGroup) {
  constexpr int off = kCmdModeOff;
  struct Row {
    LatticeType panel;
    int group;
    std::array<int, 5> cmds;
    int alt;
    bool zoom;
  };
  const Row rows[] = {
      {kQuad, 1, {32776, 32777, 32778, 32780, 32779}, 0, false},
      {kQuad, 2, {32776, 32777, 32778, 32780, 32779}, 0, false},
      {kQuad, 3, {off, 32777, off, off, 32779}, 0, true},
      {kQuad, 10, {off, 32777, off, off, 32779}, 0, true},
      {kQuad, 13, {off, 32777, off, off, 32779}, 1, true},
      {kTriangle, 11, {off, 32777, off, off, 32779}, -1, true},
      {kTriangle, 17, {off, 32777, off, off, 32779}, -1, true},
      {kTriangle, 18, {32776, 32777, off, off, 32779}, -1, false},
      {kTriangle, 19, {32776, 32777, off, off, 32779}, -1, false},
      {kTriangle, 21, {off, 32777, off, off, 32779}, -1, true},
      {kHexagon, 22, {off, 32777, off, off, 32779}, -1, true},
      {kHexagon, 23, {32776, 32777, off, off, 32779}, -1, false},
      {kHexagon, 24, {32776, 32777, off, off, 32779}, -1, false},
  };
  for (const Row& r : rows) {
    const auto b = modeButtons(r.panel, r.group);
    ASSERT_TRUE(b) << r.group;
    EXPECT_EQ(b->commands, r.cmds) << r.group;
    EXPECT_EQ(b->toZoom, r.zoom) << r.group;
    if (r.alt < 0) EXPECT_FALSE(b->altQuadLayout);
    else EXPECT_EQ(*b->altQuadLayout, r.alt == 1);
  }
  // each panel leaves the other panels' codes alone
  EXPECT_FALSE(modeButtons(kQuad, 11));
  EXPECT_FALSE(modeButtons(kQuad, 12));
  EXPECT_FALSE(modeButtons(kTriangle, 13));
  EXPECT_FALSE(modeButtons(kHexagon, 1));
  // "to zoom" moves free move to zoom in mode and word; another mode stays
  const auto z = applyModeButtons(*modeButtons(kQuad, 10), {0, 82});
  EXPECT_EQ(z.mode, 1);
  EXPECT_EQ(z.word, (82u & ~kFreeMove) | kZoom);
  const auto skew = applyModeButtons(*modeButtons(kQuad, 10), {2, 0x112});
  EXPECT_EQ(skew.mode, 2);
  EXPECT_EQ(skew.word, 0x112u);
}

namespace {
const paint::Rect kBig{0, 0, 1000, 1000};
DragInput quadDrag(int mode, int handle, int group, Cell start, paint::PointD m) {
  DragInput in;
  in.type = kQuad, in.mode = mode, in.handle = handle, in.group = group, in.start = start, in.m = m;
  in.point = m, in.draw = kBig;
  return in;
}
Cell quadCell(paint::PointD p0, paint::PointD p1, paint::PointD p2) {
  return {p0, p1, p2, {p1.x + p2.x - p0.x, p1.y + p2.y - p0.y}};
}
}  // namespace

TEST(MouseEdit, RoundingAnglesHandlesAndOffsets) {
  EXPECT_EQ(roundToPoint({10.56, -0.5}), (paint::Point{11, 0}));
  EXPECT_EQ(roundToPoint({10.55, 20.0}), (paint::Point{10, 20}));
  EXPECT_TRUE(insideRect({0, 0, 10, 10}, {9.5, 0}));
  EXPECT_FALSE(insideRect({0, 0, 10, 10}, {9.6, 0}));
  const double pi = std::numbers::pi;
  EXPECT_DOUBLE_EQ(cursorAngle({50, 10}, {50, 50}), -pi / 2);
  EXPECT_DOUBLE_EQ(cursorAngle({50, 90}, {50, 50}), -3 * pi / 2);
  EXPECT_NEAR(cursorAngle({60, 50}, {50, 50}), 0, 1e-12);
  EXPECT_NEAR(cursorAngle({40, 50}, {50, 50}), -pi, 1e-12);
  EXPECT_NEAR(cursorAngle({60, 40}, {50, 50}), -pi / 4, 1e-12);  // up-right: y down
  const Cell c = quadCell({10, 10}, {70, 20}, {20, 70});
  EXPECT_EQ(findHandle(kQuad, {13, 13}, c), 1);
  EXPECT_EQ(findHandle(kQuad, {14, 10}, c), 0);
  EXPECT_EQ(findHandle(kQuad, {80, 77}, c), 4);
  const Cell hex{{{20, 30}, {50, 10}, {110, 10}, {140, 60}}};
  EXPECT_EQ(findHandle(kHexagon, {110, 80}, hex), 5);
  EXPECT_EQ(findHandle(kHexagon, {50, 80}, hex), 6);
  // the triangle cell's fourth vertex is no handle
  const Cell tri{{{10, 90}, {90, 90}, {50, 20}, {130, 20}}};
  EXPECT_EQ(findHandle(kTriangle, {130, 20}, tri), 0);
  EXPECT_EQ(grabOffset({12, 8}, {10.6, 9.9}), (paint::Point{1, -1}));
}

TEST(MouseEdit, QuadrilateralExamples) {
  // free move of P0: only the opposite corner moves and is tested
  const Cell c = quadCell({100, 100}, {220, 120}, {130, 230});
  auto in = quadDrag(0, 1, 1, c, {90, 95});
  in.draw = {95, 95, 1000, 1000};  // P0 itself may leave the rectangle
  const auto moved = dragCell(in);
  ASSERT_TRUE(moved);
  EXPECT_EQ((*moved)[3], (paint::PointD{260, 255}));
  EXPECT_EQ((*moved)[0], (paint::PointD{90, 95}));
  in.draw = {0, 0, 260, 1000};  // opposite corner outside: rejected
  EXPECT_FALSE(dragCell(in));

  // rhombus zoom (group 13), handle 1 with P1 fixed
  const Cell r = quadCell({100, 120}, {220, 120}, {160, 200});
  const auto ok = dragCell(quadDrag(1, 1, 13, r, {160, 120}));
  ASSERT_TRUE(ok);
  EXPECT_NEAR((*ok)[2].x, 130, 1e-9);
  EXPECT_NEAR((*ok)[2].y, 171.96, 0.01);
  EXPECT_EQ((*ok)[1], (paint::PointD{220, 120}));
  EXPECT_FALSE(dragCell(quadDrag(1, 1, 13, r, {280, 120})));  // orientation flips

  // square zoom (group 10)
  const Cell s = quadCell({100, 100}, {220.2, 120.7}, {130.4, 230.9});
  const auto sq = dragCell(quadDrag(1, 1, 10, s, {137, 92}));
  ASSERT_TRUE(sq);
  const paint::PointD expect[] = {{137, 92}, {259.1, 137.5}, {91.5, 214.1}, {213.3, 258.8}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR((*sq)[std::size_t(k)].x, expect[k].x, 1e-9);
    EXPECT_NEAR((*sq)[std::size_t(k)].y, expect[k].y, 1e-9);
  }

  // zoom of the other groups keeps every side's direction
  const auto z = dragCell(quadDrag(1, 1, 1, c, {80, 90}));
  ASSERT_TRUE(z);
  const Cell& w = *z;
  EXPECT_EQ(w[3], c[3]);  // the opposite corner stays
  auto dir = [](paint::PointD a, paint::PointD b) { return std::atan2(b.y - a.y, b.x - a.x); };
  EXPECT_NEAR(dir(w[0], w[1]), dir(c[0], c[1]), 1e-9);
  EXPECT_NEAR(dir(w[0], w[2]), dir(c[0], c[2]), 1e-9);
  EXPECT_NEAR(dir(w[1], w[3]), dir(c[1], c[3]), 1e-9);

  // skews move a whole side
  const auto sk = dragCell(quadDrag(2, 4, 1, c, {260, 260}));
  ASSERT_TRUE(sk);
  EXPECT_EQ((*sk)[2], (paint::PointD{140, 240}));
  const auto sk3 = dragCell(quadDrag(3, 1, 1, c, {90, 90}));
  ASSERT_TRUE(sk3);
  EXPECT_EQ((*sk3)[2], (paint::PointD{120, 220}));

  // a cell squeezed below 500 square pixels is refused
  EXPECT_FALSE(dragCell(quadDrag(0, 1, 1, quadCell({100, 100}, {200, 100}, {100, 110}), {100, 106})));
}

TEST(MouseEdit, RotationKeepsWholePixelOffsetsAndTrianglesKeepTheirSides) {
  const Cell c = quadCell({100, 100}, {220, 120}, {130, 230});
  auto in = quadDrag(4, 1, 1, c, {0, 0});
  const paint::PointD centre = cellCentre(kQuad, c);
  in.startAngle = cursorAngle({centre.x + 50, centre.y}, centre);
  in.point = {centre.x, centre.y - 50};  // a quarter turn
  const auto r = dragCell(in);
  ASSERT_TRUE(r);
  for (const auto& p : *r) {
    EXPECT_EQ(p.x - centre.x, std::trunc(p.x - centre.x));
    EXPECT_EQ(p.y - centre.y, std::trunc(p.y - centre.y));
  }

  DragInput t;
  t.type = kTriangle, t.mode = 0, t.handle = 3, t.draw = kBig;
  t.start = {{{100, 100}, {200, 100}, {150, 20}, {0, 0}}};
  t.m = {150, 60};
  EXPECT_TRUE(dragCell(t));
  t.m = {110, 101};  // a side of about 10 pixels
  EXPECT_FALSE(dragCell(t));
  t.mode = 1, t.handle = 2, t.m = {300, 100};  // zoom about P0 by 2
  t.draw = {-1000, -1000, 1000, 1000};
  const auto z = dragCell(t);
  ASSERT_TRUE(z);
  EXPECT_EQ((*z)[1], (paint::PointD{300, 100}));
  EXPECT_EQ((*z)[2], (paint::PointD{200, -60}));
  t.draw = {0, 0, 1000, 1000};
  EXPECT_FALSE(dragCell(t));  // P2 would leave the drawing rectangle
  t.mode = 2;
  const auto skew = dragCell(t);
  ASSERT_TRUE(skew);
  EXPECT_EQ(*skew, t.start);  // skews leave a triangle as it is
}

TEST(MouseEdit, HexagonFreeMoveKeepsTheCentreAndConvexity) {
  DragInput in;
  in.type = kHexagon, in.mode = 0, in.handle = 1, in.draw = kBig;
  in.start = {{{20, 30}, {50, 10}, {110, 10}, {140, 60}}};
  in.m = {15, 35};
  const auto r = dragCell(in);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[3], (paint::PointD{145, 55}));
  in.m = {80, 40};  // pulls P0 inside the hexagon: not convex
  EXPECT_FALSE(dragCell(in));
  in.handle = 5, in.m = {112, 82};
  const auto q = dragCell(in);
  ASSERT_TRUE(q);
  EXPECT_EQ((*q)[1], (paint::PointD{48, 8}));
}

TEST(PanelPicture, ExactPixels) {
  const auto quad = panelPicture(kQuad, {{{10, 10}, {70, 20}, {20, 70}, {80, 80}}});
  EXPECT_EQ(quad.outline, (std::vector<paint::Point>{{40, 190}, {108, 201}, {120, 270}, {51, 258}}));
  ASSERT_EQ(quad.labels.size(), 4u);
  EXPECT_EQ(quad.labels[0].box, (paint::Rect{75, 256, 95, 272}));
  EXPECT_EQ(quad.labels[1].box, (paint::Rect{104, 227, 124, 243}));
  EXPECT_EQ(quad.labels[2].box, (paint::Rect{64, 187, 84, 203}));
  EXPECT_EQ(quad.labels[3].box, (paint::Rect{35, 216, 55, 232}));
  const auto tri = panelPicture(kTriangle, {{{10, 90}, {90, 90}, {50, 90 - 40 * std::sqrt(3.0)}, {}}});
  EXPECT_EQ(tri.outline, (std::vector<paint::Point>{{34, 270}, {125, 270}, {80, 190}}));
  const auto hex = panelPicture(kHexagon, {{{20, 30}, {50, 10}, {110, 10}, {140, 60}}});
  EXPECT_EQ(hex.outline,
            (std::vector<paint::Point>{{20, 215}, {50, 195}, {110, 195}, {140, 245}, {110, 265}, {50, 265}}));
  // a flat cell is scaled by its width alone
  const auto flat = panelPicture(kQuad, {{{0, 0}, {60, 0}, {0, 0}, {60, 0}}});
  EXPECT_EQ(flat.outline.front(), (paint::Point{20, 230}));
  EXPECT_EQ(flat.outline[1], (paint::Point{140, 230}));

  // drawn into a bitmap: the outline's corners are black, the background stays white
  paint::Bitmap bmp(170, 330);
  bmp.fill(paint::kWhite);
  paint::DC dc(bmp);
  drawPanelPicture(dc, hex);
  for (const auto& p : hex.outline) EXPECT_EQ(bmp.pixel(p.x, p.y), paint::kBlack) << p.x << "," << p.y;
  EXPECT_EQ(bmp.pixel(80, 230), paint::kWhite);
  EXPECT_EQ(bmp.pixel(80, 195), paint::kBlack);  // on the top edge
  int dark = 0;                                  // the letters leave ink inside their boxes
  for (const auto& l : hex.labels)
    for (int y = l.box.top; y < l.box.bottom; ++y)
      for (int x = l.box.left; x < l.box.right; ++x) dark += bmp.pixel(x, y) != paint::kWhite;
  EXPECT_GT(dark, 30);
}

TEST(DefaultCell, EveryTriangleCombinationGetsTheShapeItsGroupNeeds) {
  // The triangles of the plane groups, by their angles (degrees): p4m, p4g and p4 the half square,
  // p3ml the equilateral triangle, p3lm and p6 the 120-degree isosceles, p6m the half equilateral;
  // cmm a right angle between its mirrors. The turns' corner lies between their two edges, so it
  // is the corner opposite the odd edge; pmg and p2 take any triangle.
  const auto angle = [](const Cell& c, int k) {
    const paint::PointD u = c[std::size_t((k + 1) % 3)] - c[std::size_t(k)],
                        v = c[std::size_t((k + 2) % 3)] - c[std::size_t(k)];
    return std::atan2(std::fabs(u.x * v.y - u.y * v.x), u.x * v.x + u.y * v.y) * 180 / std::numbers::pi;
  };
  int checked = 0;
  for (TickSet combination : allowedCombinations(kTriangle))
    for (int shape : {0, 1, 2}) {
      const int group = classifyGroup(kTriangle, combination, shape, 0);
      LatticeSettings s;
      s.type = kTriangle;
      s.enableMask = combination;
      s.group = s.appliedGroup = group;
      s.edgeOps = edgeOperations(kTriangle, combination);
      s.cell = {{{0, 0}, {35, 24}, {20, 70}, {55, 94}}};  // as a free move left it
      const auto c = defaultCellFor(s);
      ASSERT_TRUE(c) << group;
      EXPECT_TRUE(triangleCellFits(s.edgeOps, group, *c)) << group;
      EXPECT_EQ((*c)[3], (*c)[1] + (*c)[2] - (*c)[0]);
      int odd = 0;  // the edge whose operation the other two do not share
      for (int e = 0; e < 3; ++e)
        if (s.edgeOps[std::size_t(e)] != s.edgeOps[std::size_t((e + 1) % 3)] &&
            s.edgeOps[std::size_t(e)] != s.edgeOps[std::size_t((e + 2) % 3)])
          odd = e;
      double a[3] = {angle(*c, 0), angle(*c, 1), angle(*c, 2)};
      const double corner = a[odd];
      std::sort(a, a + 3);
      const auto is = [&](double x, double y, double z) {
        return std::fabs(a[0] - x) < 1e-6 && std::fabs(a[1] - y) < 1e-6 && std::fabs(a[2] - z) < 1e-6;
      };
      switch (group) {
        case 11: EXPECT_TRUE(is(45, 45, 90)); break;
        case 14: EXPECT_TRUE(is(60, 60, 60)); break;
        case 17: EXPECT_TRUE(is(30, 60, 90)); break;
        case 12:
        case 20: EXPECT_TRUE(is(45, 45, 90) && std::fabs(corner - 90) < 1e-6) << group; break;
        case 15:
        case 16: EXPECT_TRUE(is(30, 30, 120) && std::fabs(corner - 120) < 1e-6) << group; break;
        case 21: EXPECT_NEAR(corner, 90, 1e-6); break;
        case 18:
        case 19: break;
        default: ADD_FAILURE() << "group " << group;
      }
      ++checked;
    }
  EXPECT_EQ(checked, 3 * 20);
  // no default for the other lattices, whose cells always draw
  LatticeSettings hex;
  hex.type = kHexagon;
  EXPECT_FALSE(defaultCellFor(hex));
}

TEST(Failure, ARefusedAllocationIsSaidInTheProgramsWordsAndEveryOtherReasonAsGiven) {
  EXPECT_EQ(failureReason(std::bad_alloc()), kNoMemoryMessage);
  EXPECT_EQ(failureReason(std::length_error("vector::_M_default_append")), kNoMemoryMessage);
  EXPECT_EQ(failureReason(EngineError("Soubor je příliš velký.", "/tmp/a.kmt")), "Soubor je příliš velký.");
  EXPECT_EQ(failureReason(figures::Error("what", "", "shown")), "shown");
}
