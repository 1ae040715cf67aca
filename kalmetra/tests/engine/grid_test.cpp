// Cell list, builders, keys and neighbour-variant rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "grid_setup.h"
#include "kalmetra/grid.h"

using namespace kalmetra;

namespace {

// Gathers the active cells in the order forEachActive visits them. The list-order checks below
// compare positions in this vector, and they expect the model cell to come first.
std::vector<CGridCell*> Active(const CGrid& g) {
  std::vector<CGridCell*> v;
  g.Cells().forEachActive([&](CGridCell* c) { v.push_back(c); });
  return v;
}

// Completes a parallelogram from three vertices: the fourth vertex is p1 + p2 - p0 and lies
// opposite p0. For example, (100,100), (160,110), (110,160) gives (170,170).
void SetQuad(CGrid& g, DPoint p0, DPoint p1, DPoint p2) {
  g.SetModelCell({p0, p1, p2, {p1.x + p2.x - p0.x, p1.y + p2.y - p0.y}});
}

}  // namespace

TEST(Grid, NewGridDefaults) {
  CGrid g;
  EXPECT_EQ(g.Type(), kalmetra::kQuad);
  EXPECT_EQ(g.Group(), 1);
  EXPECT_EQ(g.AppliedGroup(), 1);
  EXPECT_EQ(g.EnableMask(), 15);
  for (int op : g.EdgeOps()) EXPECT_EQ(op, 1);
  EXPECT_TRUE(g.ShowLattice());
  EXPECT_FALSE(g.Dirty());
  EXPECT_EQ(g.Motif().m_crTransparent, 0xffffffu);
  auto cells = Active(g);
  ASSERT_EQ(cells.size(), 1u);
  // The one active cell of a new grid is the grid's own model cell, not a separate cell.
  EXPECT_EQ(cells[0], &g.CellModel());
  EXPECT_EQ(g.CellModel().pt[3].x, 80);
  for (auto* l : g.CellModel().links) EXPECT_EQ(l, nullptr);
}

TEST(CellList, ResetKeepsFormerCellsAsSparesBehindOldSpares) {
  CGrid g;
  // With only the model active there is nothing to turn into a spare, so the spare chain and the
  // active end are all null.
  g.ResetCells();  // only the model was active, no spares
  EXPECT_EQ(g.Cells().head(), nullptr);
  EXPECT_EQ(g.Cells().tail(), nullptr);
  EXPECT_EQ(g.Cells().lastActive(), nullptr);

  g.SetDrawArea({0, 0, 400, 300});
  SetQuad(g, {100, 100}, {160, 110}, {110, 160});
  g.BuildCells(1);
  auto built = Active(g);
  // Needing more than three cells makes sure the reuse and reordering checks below have several
  // spares to work with.
  const std::size_t n = built.size();
  ASSERT_GT(n, 3u);
  g.ResetCells();
  std::vector<CGridCell*> chain;
  for (CGridCell* c = g.Cells().head(); c; c = c->next) chain.push_back(c);
  // Every built cell except the model becomes a spare. The spares stay in their former active
  // order, shifted by one because the model is left out, and each has its links cleared.
  ASSERT_EQ(chain.size(), n - 1);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(chain[i], built[i + 1]);
    for (auto* l : chain[i]->links) EXPECT_EQ(l, nullptr);
  }
  // Both ends of the spare chain must be terminated, or walking it by next or prev would run into
  // stale cells.
  EXPECT_EQ(g.Cells().tail()->next, nullptr);
  EXPECT_EQ(g.Cells().head()->prev, nullptr);

  // A smaller build reuses spares in chain order and allocates nothing.
  g.SetDrawArea({0, 0, 250, 250});
  // The 250 by 250 area needs fewer cells than the 400 by 300 one, so the build can be served from
  // spares alone.
  g.BuildCells(1);
  auto small = Active(g);
  EXPECT_LT(small.size(), n);
  // allocated() stays at n - 1, which shows that no new cell was created for the smaller build.
  EXPECT_EQ(g.Cells().allocated(), n - 1);
  // Spares are taken from the head of the chain: active cell i is spare i - 1, and the model stays
  // at position 0.
  for (std::size_t i = 1; i < small.size(); ++i) EXPECT_EQ(small[i], chain[i - 1]);
  // Resetting again puts the untouched spares first, then the cells just used.
  g.ResetCells();
  std::vector<CGridCell*> chain2;
  for (CGridCell* c = g.Cells().head(); c; c = c->next) chain2.push_back(c);
  ASSERT_EQ(chain2.size(), n - 1);
  // Suppose the small build had 10 cells. It used spares chain[0..8], so chain[9] is the first
  // untouched spare and now heads the chain. The last cell used ends the chain.
  EXPECT_EQ(chain2.front(), chain[small.size() - 1]);
  EXPECT_EQ(chain2.back(), small.back());
}

TEST(QuadBuilder, FillsAreaWithCellsWhollyInsideAndLinksBothWays) {
  CGrid g;
  g.SetDrawArea({0, 0, 400, 300});
  SetQuad(g, {100, 100}, {160, 110}, {110, 160});
  g.BuildCells(1);
  auto cells = Active(g);
  // With u = (60,10), v = (10,60) and the 400 by 300 area, the builder produces exactly 21 cells.
  EXPECT_EQ(cells.size(), 21u);
  for (auto* c : cells)
    for (int j = 0; j < 4; ++j) {
      // These bounds follow the builder's rounding: a vertex counts as inside when x + 4/9,
      // truncated toward zero, lies in [0, 400). Because of this, a vertex slightly left of zero
      // still passes.
      EXPECT_GE(c->pt[j].x, -0.44);
      EXPECT_LT(c->pt[j].x + 0.4444444444444444, 400);
      EXPECT_LT(c->pt[j].y + 0.4444444444444444, 300);
    }
  const CGridCell& m = g.CellModel();
  // u and v are the model's edges p1 - p0 and p2 - p0. Links 0 to 3 lead to the cells shifted by
  // +u, +v, -u and -v. For example, link 2's first vertex is (40, 90).
  const DPoint u{60, 10}, v{10, 60};
  const DPoint expect[4] = {
      {100 + u.x, 100 + u.y}, {100 + v.x, 100 + v.y}, {100 - u.x, 100 - u.y}, {100 - v.x, 100 - v.y}};
  for (int k = 0; k < 4; ++k) {
    ASSERT_NE(m.links[k], nullptr) << k;
    EXPECT_DOUBLE_EQ(m.links[k]->pt[0].x, expect[k].x);
    EXPECT_DOUBLE_EQ(m.links[k]->pt[0].y, expect[k].y);
  }
  for (auto* c : cells)
    for (int k = 0; k < 4; ++k)
      if (c->links[k]) {
        // Links go both ways: direction k and direction (k + 2) % 4 are opposite shifts, so
        // following one and then the other returns to the same cell.
        EXPECT_EQ(c->links[k]->links[(k + 2) % 4], c);
      }
  // Group 1 alternates the two variants across every edge.
  for (auto* c : cells)
    for (int k = 0; k < 4; ++k)
      if (c->links[k]) {
        // In group 1 the two variants alternate. A cell of variant 1 has only variant-2
        // neighbours, since 3 - 1 = 2, and the reverse also holds.
        EXPECT_EQ(c->links[k]->variant, 3 - c->variant);
      }
}

TEST(QuadBuilder, DefaultCellGetsNoNeighboursAboveOrLeftAndEmptyAreaGivesModelOnly) {
  CGrid g;
  g.SetDrawArea({0, 0, 300, 300});
  g.BuildCells(1);
  // The default model sits near the top-left corner, so the cells shifted by -u or -v would stick
  // out of the area and are not built. The cell at +u fits and is built.
  EXPECT_EQ(g.CellModel().links[2], nullptr);
  EXPECT_EQ(g.CellModel().links[3], nullptr);
  EXPECT_NE(g.CellModel().links[0], nullptr);
  // An empty area leaves only the model cell. Its links from the previous build are cleared, not
  // kept.
  g.SetDrawArea({});
  g.BuildCells(1);
  EXPECT_EQ(Active(g).size(), 1u);
  for (auto* l : g.CellModel().links) EXPECT_EQ(l, nullptr);
}

TEST(QuadBuilder, InclusionTestRoundsWithFourNinths) {
  // Cells are created exactly when their new vertices round into the area.
  struct Case {
    double right;
    bool inside;
  } cases[] = {{199.5, true}, {199.56, false}, {200.0, false}};
  for (auto [x, inside] : cases) {
    CGrid g;
    g.SetDrawArea({0, 0, 200, 200});
    SetQuad(g, {0, 0}, {x / 2, 0}, {0, 50});
    g.BuildCells(1);
    EXPECT_EQ(g.CellModel().links[0] != nullptr, inside) << x;
  }
  CGrid g;
  g.SetDrawArea({0, 0, 200, 200});
  SetQuad(g, {49.5, 0}, {99.5, 0}, {49.5, 50});  // the cell across link 2 starts at x = -0.5
  // The left neighbour's vertex at -0.5 becomes -0.056 after adding 4/9. Truncating toward zero
  // gives 0, so that vertex counts as inside.
  g.BuildCells(1);
  EXPECT_NE(g.CellModel().links[2], nullptr);
}

// Areas 1000 pixels high or more: cells 40 rows apart whose centres differ by (1, -1000) would
// share the key 1000 x + y; every cell wholly inside must still be built, each exactly once.
TEST(QuadBuilder, TallAreaBuildsEveryCellOnce) {
  CGrid g;
  g.SetDrawArea({0, 0, 500, 1200});
  SetQuad(g, {5, 5}, {46, 5}, {6, 30});  // u = (41, 0), v = (1, 25): u - 40 v = (1, -1000)
  g.BuildCells(1);
  // This copies the builder's inclusion test so the expected set is computed independently of the
  // builder.
  auto inside = [](double x, double y) {
    const int px = int(x + 0.4444444444444444), py = int(y + 0.4444444444444444);  // toward zero
    return px >= 0 && px < 500 && py >= 0 && py < 1200;
  };
  std::set<std::pair<long, long>> expected;
  // The lattice points are p0 + m u + n v, giving x = 5 + 41m + n and y = 5 + 25n. With n from -60
  // to 60 (y up to 1505) and m from -30 to 30 (a spread of 2460 in x), the ranges cover the whole
  // 500 by 1200 area with room to spare.
  for (int n = -60; n <= 60; ++n)
    for (int m = -30; m <= 30; ++m) {
      const double x = 5 + 41 * m + n, y = 5 + 25 * n;
      // A cell is expected only when all four of its vertices pass the test: p0, p0 + u, p0 + v
      // and p0 + u + v.
      if (inside(x, y) && inside(x + 41, y) && inside(x + 1, y + 25) && inside(x + 42, y + 25))
        expected.insert({std::lround(x), std::lround(y)});
    }
  std::set<std::pair<long, long>> built;
  // A failed insert means two active cells share a first vertex, that is, a cell was built twice.
  for (auto* c : Active(g)) EXPECT_TRUE(built.insert({std::lround(c->pt[0].x), std::lround(c->pt[0].y)}).second);
  EXPECT_EQ(built, expected);
}

TEST(QuadBuilder, CrampedCellStopsAtTheCellCap) {
  CGrid g;
  g.SetDrawArea({0, 0, 1920, 1080});
  SetQuad(g, {10, 10}, {12, 10}, {10, 12});
  g.BuildCells(1);
  // A 2 by 2 cell would need roughly 1920 × 1080 / 4 cells to fill the area, so the build must end
  // exactly at the cap.
  EXPECT_EQ(Active(g).size(), CGrid::kMaxCells);
}

TEST(TriangleBuilder, MirrorNeighboursKeepSharedVerticesInPlace) {
  CGrid g;
  g.SetDrawArea({0, 0, 400, 400});
  // This is an equilateral triangle with side 80, standing on the edge P0P1 at y = 200 with its
  // apex above.
  const DPoint P0{150, 200}, P1{230, 200}, P2{190, 200 - 40 * std::sqrt(3.0)};
  ChangeLattice(g, [&](LatticeSettings& s) {
    s.type = kalmetra::kTriangle;
    s.edgeOps = {4, 4, 4, 1};
    s.cell = {P0, P1, P2, s.cell[3]};
  });
  g.BuildCells(14);
  const CGridCell& m = g.CellModel();
  for (int k = 0; k < 3; ++k) ASSERT_NE(m.links[k], nullptr);
  // Across a: (X, P1, P2); across b: (P0, X, P2); across c: (P0, P1, X). A neighbour may have
  // been reached first along another path, so its vertices agree to rounding only.
  auto near = [](DPoint p, DPoint q) { return std::hypot(p.x - q.x, p.y - q.y) < 1e-9; };
  EXPECT_TRUE(near(m.links[0]->pt[1], P1));
  EXPECT_TRUE(near(m.links[0]->pt[2], P2));
  EXPECT_TRUE(near(m.links[1]->pt[0], P0));
  EXPECT_TRUE(near(m.links[1]->pt[2], P2));
  EXPECT_TRUE(near(m.links[2]->pt[0], P0));
  EXPECT_TRUE(near(m.links[2]->pt[1], P1));
  // Mirroring P2 in the edge c (the line y = 200) keeps x = 190 and moves y from 200 - 40√3 to 200
  // + 40√3.
  EXPECT_NEAR(m.links[2]->pt[2].y, 200 + 40 * std::sqrt(3.0), 1e-9);
  EXPECT_NEAR(m.links[2]->pt[2].x, 190, 1e-9);
  // A mirror neighbour keeps the shared edge under the same index, so link k leads back through
  // link k. Quads use (k + 2) % 4 instead.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(m.links[k]->links[k], &g.CellModel());
}

TEST(TriangleBuilder, KeyIgnoresVertexOrder) {
  const DPoint a{10, 90}, b{90, 90}, c{50, 20.72};
  const auto k = CGrid::TriangleKey(a, b, c);
  EXPECT_EQ(k, CGrid::TriangleKey(c, a, b));
  EXPECT_EQ(k, CGrid::TriangleKey(b, c, a));
  EXPECT_EQ(k, CGrid::TriangleKey(c, b, a));
  // Mirroring c in y = 90 gives y = 90 + (90 - 20.72) = 159.28. The resulting triangle shares a
  // and b with the original but must get a different key.
  EXPECT_NE(k, CGrid::TriangleKey(a, b, {50, 159.28}));
}

TEST(HexagonBuilder, TurnedNeighboursOccupyTheSamePlaceNumberedOtherwise) {
  auto build = [](int op) {
    auto g = std::make_unique<CGrid>();
    g->SetDrawArea({0, 0, 500, 400});
    const DPoint p[4] = {{120, 130}, {150, 110}, {210, 110}, {240, 160}};
    ChangeLattice(*g, [&](LatticeSettings& s) {
      s.type = kalmetra::kHexagon;
      s.cell = {p[0], p[1], p[2], p[3]};
      s.edgeOps = {op, op, op, 1};
    });
    // The plain build uses group 23 and the turned build group 22. The two builds are meant to
    // cover the same places.
    g->BuildCells(op == 1 ? 23 : 22);
    return g;
  };
  auto plain = build(1), turned = build(3);
  auto a = Active(*plain), b = Active(*turned);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 7u);
  // The same places (centres), in another order and with other vertex numbers.
  auto centres = [](const std::vector<CGridCell*>& cells) {
    std::set<std::pair<long, long>> s;
    // pt[4] is taken as the centre. Rounding to a thousandth of a pixel lets centres reached along
    // different paths compare equal.
    for (auto* c : cells) s.insert({std::lround(c->pt[4].x * 1000), std::lround(c->pt[4].y * 1000)});
    return s;
  };
  EXPECT_EQ(centres(a), centres(b));
  int renumbered = 0;
  for (auto* c : b)
    for (auto* d : a)
      if (std::hypot(c->pt[4].x - d->pt[4].x, c->pt[4].y - d->pt[4].y) < 1e-6 &&
          std::hypot(c->pt[0].x - d->pt[0].x, c->pt[0].y - d->pt[0].y) > 1e-6)
        ++renumbered;
  EXPECT_GT(renumbered, 0);
  for (auto* c : a)
    for (int k = 0; k < 6; ++k)
      if (c->links[k]) {
        // On hexagons the opposite direction of link k is (k + 3) % 6.
        EXPECT_EQ(c->links[k]->links[(k + 3) % 6], c);
      }
}

TEST(HitTest, ThreePixelsHitFourMissAndHeadCellWins) {
  CGrid g;
  g.SetDrawArea({0, 0, 400, 300});
  SetQuad(g, {100, 100}, {160, 110}, {110, 160});
  g.BuildCells(1);
  // (163,113) is 3 pixels from P1 (160,110) on each axis. P1 is also the first vertex of the cell
  // across link 0, but the model is reported because it comes first in the list.
  EXPECT_EQ(g.HitTestVertex(163, 113), &g.CellModel());  // P1 shared with the cell across link 0
  // (97,97) is about 4.24 pixels away in a straight line yet still hits, while (96,100), exactly 4
  // away, misses. So the tolerance is 3 pixels on each axis separately, not a distance.
  EXPECT_EQ(g.HitTestVertex(97, 97), &g.CellModel());
  EXPECT_EQ(g.HitTestVertex(96, 100), nullptr);
  EXPECT_EQ(g.HitTestVertex(100, 104), nullptr);
}

TEST(HitTest, TriangleCellsAnswerOnlyForTheirCorners) {
  CGrid g;
  g.SetDrawArea({0, 0, 400, 400});
  ChangeLattice(g, [](LatticeSettings& s) {
    s.type = kalmetra::kTriangle;
    s.edgeOps = {1, 1, 1, 1};
    s.cell = {{{100, 100}, {160, 100}, {100, 160}, {300, 300}}};  // stale fourth point: no handle
  });
  g.BuildCells(19);
  // Triangles have only three vertices, so the fourth point, though stored, gives no hit.
  EXPECT_EQ(g.HitTestVertex(300, 300), nullptr);
  EXPECT_EQ(g.HitTestVertex(160, 101), &g.CellModel());
}

// ---------------------------------------------------------------- neighbour-variant rule

namespace {
// The fields are: lattice type number, group, edge operations, the cell's variant, a 1-based edge,
// and the neighbour variant expected across that edge. An expected value of 0 means the rule does
// not apply.
struct RuleCase {
  int lattice, group, ops[4], variant, edge, expected;
};
}  // namespace

TEST(NeighbourVariant, TableCases) {
  const RuleCase cases[] = {
      {2, 1, {1, 1, 1, 1}, 1, 1, 2},
      {2, 1, {1, 1, 1, 1}, 2, 4, 1},
      {2, 2, {1, 2, 1, 2}, 1, 1, 2},
      {2, 2, {1, 2, 1, 2}, 1, 2, 1},
      {2, 2, {1, 2, 1, 2}, 1, 3, 2},
      {2, 2, {2, 1, 2, 1}, 1, 1, 1},
      {2, 2, {2, 1, 2, 1}, 1, 2, 2},
      {2, 2, {2, 1, 2, 1}, 1, 4, 2},
      {2, 7, {1, 1, 1, 1}, 2, 3, 1},
      {2, 7, {2, 1, 5, 1}, 2, 2, 1},  // a != 1 turns the edges
      {2, 13, {3, 3, 3, 3}, 3, 1, 2},
      {1, 11, {4, 4, 4, 0}, 5, 3, 8},
      {1, 17, {4, 4, 4, 0}, 12, 1, 4},
      {1, 15, {4, 2, 2, 0}, 4, 1, 2},
      {1, 15, {2, 4, 2, 0}, 4, 1, 5},  // b = 4: 1 -> 3
      {1, 16, {2, 1, 2, 0}, 1, 1, 3},
      {1, 20, {1, 3, 3, 0}, 2, 1, 1},
      {1, 21, {4, 1, 4, 0}, 3, 2, 1},  // a = 4: 2 -> 3, then b = 4 not
      {3, 22, {3, 3, 3, 0}, 2, 6, 1},
      {3, 23, {1, 1, 1, 0}, 3, 5, 1},
      {3, 24, {1, 2, 2, 0}, 1, 1, 1},
      {3, 24, {1, 2, 2, 0}, 1, 2, 2},
      {3, 24, {2, 1, 2, 0}, 1, 5, 1},
      // outside the rule
      {1, 1, {1, 1, 1, 1}, 1, 1, 0},
      {2, 11, {1, 1, 1, 1}, 1, 1, 0},
      {0, 1, {1, 1, 1, 1}, 1, 1, 0},
      {4, 1, {1, 1, 1, 1}, 1, 1, 0},
      {2, 1, {1, 1, 1, 1}, 3, 1, 0},
      {2, 1, {1, 1, 1, 1}, 1, 5, 0},
      {1, 19, {1, 1, 1, 0}, 1, 0, 0},
  };
  // Each case gets a fresh grid, so operations set by an earlier case cannot leak into it.
  for (const auto& c : cases) {
    CGrid g;
    ChangeLattice(g, [&](LatticeSettings& s) {
      s.type = kalmetra::LatticeType(c.lattice);
      s.edgeOps = {c.ops[0], c.ops[1], c.ops[2], c.ops[3]};
    });
    EXPECT_EQ(g.NeighbourVariant(c.variant, 0, c.edge, c.group), c.expected)
        << "lattice " << c.lattice << " group " << c.group << " variant " << c.variant << " edge " << c.edge;
  }
}

// The whole of every group's table, as written: "variant: neighbours across edges 1, 2, ...".
// The operations are chosen so that no renumbering applies.
TEST(NeighbourVariant, EveryTableEntry) {
  // Each table row is written as "variant: neighbours across edges 1, 2, ...", with rows separated
  // by semicolons.
  struct Table {
    int lattice, group, ops[4];
    const char* rows;
  } tables[] = {
      {1, 11, {4, 4, 4, 0}, "1: 2,8,4; 2: 1,3,7; 3: 4,2,6; 4: 3,5,1; 5: 6,4,8; 6: 5,7,3; 7: 8,6,2; 8: 7,1,5"},
      {1, 12, {3, 4, 3, 0}, "1: 8,2,4; 2: 3,1,7; 3: 6,4,2; 4: 1,3,5; 5: 4,6,8; 6: 7,5,3; 7: 2,8,6; 8: 5,7,1"},
      {1, 14, {4, 4, 4, 0}, "1: 2,6,4; 2: 1,3,5; 3: 4,2,6; 4: 3,5,1; 5: 6,4,2; 6: 5,1,3"},
      {1, 15, {4, 2, 2, 0}, "1: 6,2,3; 2: 4,3,1; 3: 5,1,2; 4: 2,6,5; 5: 3,4,6; 6: 1,5,4"},
      {1, 16, {1, 2, 2, 0}, "1: 6,2,3; 2: 4,3,1; 3: 5,1,2; 4: 2,5,6; 5: 3,6,4; 6: 1,4,5"},
      {1,
       17,
       {4, 4, 4, 0},
       "1: 11,2,6; 2: 10,1,3; 3: 7,4,2; 4: 12,3,5; 5: 9,6,4; 6: 8,5,1; 7: 3,12,8; 8: 6,9,7; 9: 5,8,10; "
       "10: 2,11,9; 11: 1,10,12; 12: 4,7,11"},
      {1, 18, {4, 1, 1, 0}, "1: 3,2,2; 2: 4,1,1; 3: 1,4,4; 4: 2,3,3"},
      {1, 19, {1, 1, 1, 0}, "1: 2,2,2; 2: 1,1,1"},
      {1, 20, {3, 1, 3, 0}, "1: 3,2,4; 2: 4,1,3; 3: 2,4,1; 4: 1,3,2"},
      {1, 21, {1, 1, 1, 0}, "1: 4,2,3; 2: 3,1,4; 3: 2,4,1; 4: 1,3,2"},
      {2, 1, {1, 1, 1, 1}, "1: 2,2,2,2; 2: 1,1,1,1"},
      {2, 5, {6, 5, 6, 5}, "1: 2,2,2,2; 2: 1,1,1,1"},
      {2, 2, {1, 2, 1, 2}, "1: 2,1,2,1; 2: 1,2,1,2"},
      {2, 3, {1, 5, 1, 5}, "1: 2,1,2,1; 2: 1,2,1,2"},
      {2, 4, {1, 6, 1, 6}, "1: 2,1,2,1; 2: 1,2,1,2"},
      {2, 6, {5, 5, 5, 5}, "1: 2,4,2,4; 2: 1,3,1,3; 3: 4,2,4,2; 4: 3,1,3,1"},
      {2, 8, {6, 6, 6, 6}, "1: 2,4,2,4; 2: 1,3,1,3; 3: 4,2,4,2; 4: 3,1,3,1"},
      {2, 10, {4, 4, 4, 4}, "1: 2,4,2,4; 2: 1,3,1,3; 3: 4,2,4,2; 4: 3,1,3,1"},
      {2, 7, {1, 2, 1, 5}, "1: 2,1,4,1; 2: 3,2,1,2; 3: 4,3,2,3; 4: 1,4,3,4"},
      {2, 9, {5, 5, 5, 2}, "1: 2,3,4,3; 2: 3,4,1,4; 3: 4,1,2,1; 4: 1,2,3,2"},
      {2, 13, {3, 3, 3, 3}, "1: 3,2,3,2; 2: 1,3,1,3; 3: 2,1,2,1"},
      {3, 22, {3, 3, 3, 0}, "1: 2,3,2,3,2,3; 2: 3,1,3,1,3,1; 3: 1,2,1,2,1,2"},
      {3, 23, {1, 1, 1, 0}, "1: 2,3,2,3,2,3; 2: 3,1,3,1,3,1; 3: 1,2,1,2,1,2"},
  };
  for (const auto& t : tables) {
    CGrid g;
    ChangeLattice(g, [&](LatticeSettings& s) {
      s.type = kalmetra::LatticeType(t.lattice);
      s.edgeOps = {t.ops[0], t.ops[1], t.ops[2], t.ops[3]};
    });
    std::string rows = t.rows;
    std::size_t at = 0;
    int rowsSeen = 0;
    while (at < rows.size()) {
      // The last row has no semicolon. find then returns npos, and the min clamps end to the
      // string's length.
      const std::size_t colon = rows.find(':', at), end = std::min(rows.find(';', at), rows.size());
      // stoi skips the leading spaces before the variant number.
      const int variant = std::stoi(rows.substr(at, colon - at));
      std::string list = rows.substr(colon + 1, end - colon - 1);
      int edge = 1;
      for (std::size_t p = 0; p < list.size();) {
        std::size_t used = 0;
        // used counts the characters stoi consumed, including leading spaces, so p moves on to the
        // separator after the number.
        const int expected = std::stoi(list.substr(p), &used);
        EXPECT_EQ(g.NeighbourVariant(variant, 0, edge, t.group), expected)
            << "group " << t.group << " variant " << variant << " edge " << edge;
        ++edge;
        p += used;
        while (p < list.size() && (list[p] == ',' || list[p] == ' ')) ++p;
      }
      // Each row must list one neighbour per edge: 3 for lattice 1, 4 for lattice 2 and 6 for
      // lattice 3.
      EXPECT_EQ(edge - 1, t.lattice == 1 ? 3 : t.lattice == 2 ? 4 : 6) << "group " << t.group;
      ++rowsSeen;
      // Stepping past the semicolon. For the last row this moves at past the end of the string,
      // which ends the loop.
      at = end + 1;
      while (at < rows.size() && rows[at] == ' ') ++at;
    }
    // One row past the table is outside the rule.
    EXPECT_EQ(g.NeighbourVariant(rowsSeen + 1, 0, 1, t.group), 0) << "group " << t.group;
  }
}

TEST(NeighbourVariant, RenumberingsThatCancelOrIgnoreAColumn) {
  CGrid g;
  auto set = [&g](kalmetra::LatticeType type, std::array<int, 4> ops) {
    ChangeLattice(g, [&](LatticeSettings& s) {
      s.type = type;
      s.edgeOps = ops;
    });
  };
  // In group 12 on triangles, setting a = 4 and c = 4 together must give the same answer as all
  // operations 1, for every variant from 1 to 8 and every edge.
  for (int v = 1; v <= 8; ++v)
    for (int e = 1; e <= 3; ++e) {
      set(kalmetra::kTriangle, {4, 1, 4, 1});
      const int both = g.NeighbourVariant(v, 0, e, 12);
      set(kalmetra::kTriangle, {1, 1, 1, 1});
      EXPECT_EQ(both, g.NeighbourVariant(v, 0, e, 12));
    }
  // In group 9 on quads, changing the fourth operation d from 1 to anything between 2 and 6 must
  // not change any neighbour variant, whether a is 1, 2 or 5.
  for (int a : {1, 2, 5})
    for (int v = 1; v <= 4; ++v)
      for (int e = 1; e <= 4; ++e) {
        set(kalmetra::kQuad, {a, 2, 5, 1});
        const int first = g.NeighbourVariant(v, 0, e, 9);
        for (int d = 2; d <= 6; ++d) {
          set(kalmetra::kQuad, {a, 2, 5, d});
          EXPECT_EQ(first, g.NeighbourVariant(v, 0, e, 9));
        }
      }
}
