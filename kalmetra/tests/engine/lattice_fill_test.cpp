// The fill of the drawing area: every cell of the lattice that lies wholly inside the area is built
// and painted, and no cell that sticks out is. The lattice is derived here from the model cell's
// geometry alone (its translation vectors, or for triangles the mirror and half-turn images across
// the edges), not from the builders' tables or walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "grid_setup.h"
#include "kalmetra/grid.h"
#include "panel_cells.h"

using namespace kalmetra;

namespace {

using namespace panel_cells;

using Polygon = std::vector<P>;  // vertices in order round the cell

// The builders' inclusion test of a point, written out: x + 4/9 and y + 4/9 truncated toward zero
// must fall in the area, left and top inclusive.
bool PointInside(P p, const paint::Rect& r) {
  const long px = long(p.x + 0.4444444444444444), py = long(p.y + 0.4444444444444444);
  return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
}

bool WhollyInside(const Polygon& poly, const paint::Rect& r) {
  return std::all_of(poly.begin(), poly.end(), [&](P p) { return PointInside(p, r); });
}

P Centroid(const Polygon& poly) {
  P s{};
  for (P p : poly) s = s + p;
  return s * (1.0 / poly.size());
}

// Signed distance of q inside a convex polygon: positive inside, the smallest distance to an edge.
double Depth(const Polygon& poly, P q) {
  const P c = Centroid(poly);
  double depth = 1e300;
  for (std::size_t j = 0; j < poly.size(); ++j) {
    const P a = poly[j], b = poly[(j + 1) % poly.size()];
    const P d = b - a;
    const double len = std::hypot(d.x, d.y);
    if (len < 1e-9) continue;
    auto side = [&](P p) { return (d.x * (p.y - a.y) - d.y * (p.x - a.x)) / len; };
    depth = std::min(depth, side(c) >= 0 ? side(q) : -side(q));
  }
  return depth;
}

// Cells found by their centroids, a pixel bucket each with its neighbours looked at.
class CellIndex {
 public:
  bool find(const Polygon& poly, std::size_t* index = nullptr) const {
    const P c = Centroid(poly);
    const long bx = std::lround(c.x), by = std::lround(c.y);
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy) {
        auto it = buckets_.find({bx + dx, by + dy});
        if (it == buckets_.end()) continue;
        for (std::size_t i : it->second)
          if (Same(cells_[i], poly)) {
            if (index) *index = i;
            return true;
          }
      }
    return false;
  }
  bool add(const Polygon& poly) {
    if (find(poly)) return false;
    const P c = Centroid(poly);
    buckets_[{std::lround(c.x), std::lround(c.y)}].push_back(cells_.size());
    cells_.push_back(poly);
    return true;
  }
  const std::vector<Polygon>& cells() const { return cells_; }

 private:
  static bool Same(const Polygon& a, const Polygon& b) {
    if (a.size() != b.size()) return false;
    for (P p : a)
      // The builders' walks drift by a thousandth of a pixel on long runs of mirrored triangles.
      if (std::none_of(b.begin(), b.end(), [&](P q) { return std::hypot(p.x - q.x, p.y - q.y) < 0.02; })) return false;
    return true;
  }
  std::map<std::pair<long, long>, std::vector<std::size_t>> buckets_;
  std::vector<Polygon> cells_;
};

bool Near(P p, const paint::Rect& r, double margin) {
  return p.x > r.left - margin && p.x < r.right + margin && p.y > r.top - margin && p.y < r.bottom + margin;
}

// Every cell of the lattice that comes near the area, from the model cell's geometry.
std::vector<Polygon> LatticeCells(const CGrid& g, const paint::Rect& area) {
  const P* W = g.CellModel().pt;
  const P u = W[1] - W[0], v = W[2] - W[0];
  std::vector<Polygon> base;  // the cells of one period
  P t1, t2;                   // the two translation vectors of the lattice
  if (g.Type() == kalmetra::kQuad && !g.AltQuadLayout()) {
    base = {{W[0], W[0] + u, W[0] + u + v, W[0] + v}};
    t1 = u;
    t2 = v;
  } else if (g.Type() == kalmetra::kQuad) {
    // Three parallelograms, spanned by u and v, by v and u + v, by u and u + v, make a hexagon
    // with edges u, u + v, v, -u, -u - v, -v, which repeats by 2u + v and u + 2v.
    const P w = u + v;
    auto para = [](P o, P a, P b) { return Polygon{o, o + a, o + a + b, o + b}; };
    base = {para(W[0], u, v), para(W[0] + u, v, w), para(W[0] + v, u, w)};
    t1 = u + w;
    t2 = v + w;
  } else if (g.Type() == kalmetra::kHexagon) {
    const P p4 = W[3] + (W[0] - W[1]), p5 = W[0] + (W[3] - W[2]);
    base = {{W[0], W[1], W[2], W[3], p4, p5}};
    // Edges a, b, c, -a, -b, -c: the hexagon repeats by a + b and b + c.
    t1 = W[2] - W[0];
    t2 = W[3] - W[1];
  }
  const double size = std::max({std::hypot(u.x, u.y), std::hypot(v.x, v.y), std::hypot(t1.x, t1.y), 1.0});
  CellIndex found;
  if (g.Type() != kalmetra::kTriangle) {
    // Lattice points i t1 + j t2 far enough round the area: solve for (i, j) at its corners.
    const double det = t1.x * t2.y - t1.y * t2.x;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    const double m = 3 * size;
    for (P q : {P{area.left - m, area.top - m}, P{area.right + m, area.top - m}, P{area.left - m, area.bottom + m},
                P{area.right + m, area.bottom + m}}) {
      const P d = q - W[0];
      const double i = (d.x * t2.y - d.y * t2.x) / det, j = (t1.x * d.y - t1.y * d.x) / det;
      lo[0] = std::min(lo[0], i);
      hi[0] = std::max(hi[0], i);
      lo[1] = std::min(lo[1], j);
      hi[1] = std::max(hi[1], j);
    }
    for (long i = long(std::floor(lo[0])) - 1; i <= long(std::ceil(hi[0])) + 1; ++i)
      for (long j = long(std::floor(lo[1])) - 1; j <= long(std::ceil(hi[1])) + 1; ++j)
        for (const Polygon& b : base) {
          Polygon moved;
          for (P p : b) moved.push_back(p + (t1 * double(i) + t2 * double(j)));
          if (Near(Centroid(moved), area, 2 * size)) found.add(moved);
        }
    return found.cells();
  }
  // Triangles: across an edge lies the cell's mirror image in it, or its half-turn about the edge's
  // midpoint where the edge's operation is a half-turn (row 1). An isometry keeps lengths, and in the
  // cells the panels shape, edges of one length place their neighbours alike: an edge of the tiling
  // takes the operation of the model's edge of its length.
  const double lengths[3] = {std::hypot(W[1].x - W[2].x, W[1].y - W[2].y), std::hypot(W[0].x - W[2].x, W[0].y - W[2].y),
                             std::hypot(W[0].x - W[1].x, W[0].y - W[1].y)};
  auto halfTurn = [&](P a, P b) {
    const double len = std::hypot(a.x - b.x, a.y - b.y);
    for (int k = 0; k < 3; ++k)
      if (std::fabs(len - lengths[k]) < 1e-6 * size && g.EdgeOps()[k] == 1) return true;
    return false;
  };
  auto mirror = [](P q, P a, P b) {
    const P d = b - a;
    const double t = ((q.x - a.x) * d.x + (q.y - a.y) * d.y) / (d.x * d.x + d.y * d.y);
    return (a + d * t) * 2 - q;
  };
  std::vector<Polygon> queue{{W[0], W[1], W[2]}};
  found.add(queue[0]);
  while (!queue.empty()) {
    const Polygon t = queue.back();
    queue.pop_back();
    for (int k = 0; k < 3; ++k) {
      const P a = t[(k + 1) % 3], b = t[(k + 2) % 3], opp = t[k];
      const P x = halfTurn(a, b) ? (a + b - opp) : mirror(opp, a, b);
      Polygon n{x, a, b};
      if (Near(Centroid(n), area, 2 * size) && found.add(n)) queue.push_back(n);
    }
  }
  return found.cells();
}

Polygon BuiltPolygon(const CGrid& g, const CGridCell& c) {
  const P* W = c.pt;
  if (g.Type() == kalmetra::kTriangle) return {W[0], W[1], W[2]};
  if (g.Type() == kalmetra::kQuad) return {W[0], W[1], W[3], W[2]};
  return {W[0], W[1], W[2], W[3], W[3] + (W[0] - W[1]), W[0] + (W[3] - W[2])};
}

constexpr paint::Color kBackground = paint::rgb(0, 0, 0);
constexpr paint::Color kMotif = paint::rgb(230, 40, 20);

// Builds and draws the pattern with a motif of one colour and no outlines; checks the built cells
// and the painted pixels against the lattice. Returns the number of cells wholly inside.
std::size_t CheckFill(CGrid& g, int group, const paint::Rect& area, const std::string& what) {
  paint::Bitmap picture(area.right + 60, area.bottom + 60);
  picture.fill(kBackground);
  g.SetDrawArea(area);
  g.SetGroup(group);
  g.SetShowLattice(false);
  // Larger than any cell, so that a copy overshoots its cell by well under a pixel.
  paint::Bitmap solid(400, 400);
  solid.fill(kMotif);
  g.SetMotif(std::move(solid));
  g.MarkDirty();
  {
    paint::DC dc(picture);
    g.Draw(dc, true, group);
  }
  if (const char* dir = std::getenv("KALMETRA_DUMP")) {
    std::string name = what;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    const std::string path = std::string(dir) + "/" + name + ".ppm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6 %d %d 255\n", picture.width(), picture.height());
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          const paint::Color p = picture.pixel(x, y);
          const unsigned char px[3] = {paint::red(p), paint::green(p), paint::blue(p)};
          std::fwrite(px, 1, 3, f);
        }
      std::fclose(f);
    }
  }
  const std::vector<Polygon> lattice = LatticeCells(g, area);
  CellIndex inside;
  for (const Polygon& c : lattice)
    if (WhollyInside(c, area)) inside.add(c);
  // The model cell is always built, inside or not: the user edits it.
  const Polygon model = BuiltPolygon(g, g.CellModel());
  const bool modelOut = !WhollyInside(model, area);

  // Built: exactly the cells wholly inside, each once.
  std::vector<bool> built(inside.cells().size(), false);
  int strays = 0, twice = 0;
  g.Cells().forEachActive([&](CGridCell* c) {
    if (c == &g.CellModel() && modelOut) return;
    std::size_t i;
    if (!inside.find(BuiltPolygon(g, *c), &i)) {
      if (++strays <= 3)
        ADD_FAILURE() << what << ": a built cell at " << c->pt[0].x << "," << c->pt[0].y
                      << " is no lattice cell wholly inside";
      return;
    }
    twice += built[i];
    built[i] = true;
  });
  EXPECT_EQ(strays, 0) << what;
  EXPECT_EQ(twice, 0) << what << ": cells built twice";
  int missing = 0;
  for (std::size_t i = 0; i < built.size(); ++i)
    if (!built[i] && ++missing <= 3) {
      const P c = Centroid(inside.cells()[i]);
      ADD_FAILURE() << what << ": the cell wholly inside round " << c.x << "," << c.y << " is not built";
    }
  EXPECT_EQ(missing, 0) << what << " of " << built.size() << " cells wholly inside";

  // Painted: the interior of every cell wholly inside; nothing farther than 3.5 pixels from them
  // (a copy reaches a pixel or two beyond its cell, a hexagon's clip a pixel more).
  std::vector<char> allowed(std::size_t(picture.width()) * picture.height(), 0);
  int unpainted = 0;
  std::vector<Polygon> drawn = inside.cells();
  if (modelOut) drawn.push_back(model);
  for (const Polygon& c : drawn) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (P p : c) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    int holes = 0;
    for (int y = std::max(0, int(y0) - 3); y <= std::min(picture.height() - 1, int(y1) + 3); ++y)
      for (int x = std::max(0, int(x0) - 3); x <= std::min(picture.width() - 1, int(x1) + 3); ++x) {
        const double d = Depth(c, {x + 0.5, y + 0.5});
        if (d > -3.5) allowed[std::size_t(y) * picture.width() + x] = 1;
        if (d > 2.5 && picture.pixel(x, y) != kMotif) ++holes;
      }
    if (holes && ++unpainted <= 3) {
      const P m = Centroid(c);
      ADD_FAILURE() << what << ": " << holes << " unpainted pixels inside the cell round " << m.x << "," << m.y;
    }
  }
  EXPECT_EQ(unpainted, 0) << what;
  int beyond = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != kBackground && !allowed[std::size_t(y) * picture.width() + x]) ++beyond;
  EXPECT_EQ(beyond, 0) << what << ": pixels painted outside every cell wholly inside";
  return inside.cells().size();
}

// Moves the model cell by a similarity: its bounding box's top-left corner to `to`, scaled by s.
void Place(CGrid& g, double s, P to) {
  kalmetra::Cell W = g.ModelCell();
  const int n = g.Type() == kalmetra::kTriangle ? 3 : 4;
  Polygon poly = BuiltPolygon(g, g.CellModel());
  P lo = poly[0];
  for (P p : poly) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
  for (int j = 0; j < n; ++j) W[j] = to + (W[j] - lo) * s;
  if (n == 3) W[3] = {};
  g.SetModelCell(W);
}

P Extent(const CGrid& g) {
  Polygon poly = BuiltPolygon(g, g.CellModel());
  P lo = poly[0], hi = poly[0];
  for (P p : poly) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return hi - lo;
}

struct Placement {
  const char* name;
  double size;    // the cell's larger extent as a share of the area's smaller side; 0: as shaped
  double fx, fy;  // where the cell goes: 0 at the area's top-left corner, 1 at its bottom-right
};

constexpr Placement kPlacements[] = {
    {"middle", 0, 0.5, 0.5},      {"top-left corner", 0, 0, 0}, {"bottom-right corner", 0, 1, 1},
    {"small", 0.07, 0.3, 0.6},    {"large", 0.4, 0, 0.1},       {"large middle", 0.32, 0.5, 0.5},
    {"very large", 0.62, 0, 0.1},
};

// Areas that start at the origin and elsewhere.
constexpr paint::Rect kAreas[] = {{0, 0, 560, 430}, {37, 23, 37 + 497, 23 + 389}};

class PanelCells : public ::testing::TestWithParam<Combination> {};

}  // namespace

TEST_P(PanelCells, EveryCellWhollyInsideIsBuiltAndPaintedAndNoneThatSticksOut) {
  const Combination& c = GetParam();
  for (const paint::Rect& area : kAreas)
    for (const Placement& pl : kPlacements) {
      CGrid g;
      ChangeLattice(g, [&](LatticeSettings& s) {
        s.type = kalmetra::LatticeType(c.lattice);
        s.edgeOps = {c.ops[0], c.ops[1], c.ops[2], c.ops[3]};
      });
      ShapeModelCell(g, c);
      P ext = Extent(g);
      Place(g, pl.size ? pl.size * std::min(area.width(), area.height()) / std::max(ext.x, ext.y) : 1.0, {});
      ext = Extent(g);
      // The model cell stays inside, one pixel clear of the borders.
      const P to{area.left + 1 + pl.fx * (area.width() - 3 - ext.x),
                 area.top + 1 + pl.fy * (area.height() - 3 - ext.y)};
      Place(g, 1, to);
      const std::string what =
          c.name + ", " + pl.name + ", area at " + std::to_string(area.left) + "," + std::to_string(area.top);
      ASSERT_TRUE(WhollyInside(BuiltPolygon(g, g.CellModel()), area)) << what;
      const std::size_t n = CheckFill(g, c.group, area, what);
      EXPECT_GE(n, pl.size > 0.5 ? 1u : pl.size > 0.3 ? 2u : 12u) << what;
    }
}

static std::vector<Combination> PanelAndMirroredCells() {
  std::vector<Combination> out = AllCombinations();
  for (const Combination& c : MirroredCombinations()) out.push_back(c);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelCells, ::testing::ValuesIn(PanelAndMirroredCells()), CombinationTestName);

// The default cell in windows of several sizes, and skewed cells where the panels leave the shape
// free (translations and half-turns only).
TEST(LatticeFill, DefaultAndSkewedCellsFillTheWholeArea) {
  struct Case {
    const char* name;
    int lattice, group, ops[4];
    P p[4];  // p[3] of a parallelogram is p[1] + p[2] - p[0]
    paint::Rect area;
  } cases[] = {
      {"default cell", 2, 1, {1, 1, 1, 1}, {{10, 10}, {70, 20}, {20, 70}}, {0, 0, 800, 600}},
      {"default cell, wide window", 2, 1, {1, 1, 1, 1}, {{10, 10}, {70, 20}, {20, 70}}, {0, 0, 1260, 420}},
      {"default cell, 800 x 724", 2, 1, {1, 1, 1, 1}, {{10, 10}, {70, 20}, {20, 70}}, {0, 0, 800, 724}},
      {"default cell, 1421 x 600", 2, 1, {1, 1, 1, 1}, {{10, 10}, {70, 20}, {20, 70}}, {0, 0, 1421, 600}},
      {"default cell, tall window", 2, 1, {1, 1, 1, 1}, {{10, 10}, {70, 20}, {20, 70}}, {0, 0, 300, 900}},
      {"default cell, half-turns", 2, 2, {2, 1, 2, 1}, {{10, 10}, {70, 20}, {20, 70}}, {0, 0, 800, 600}},
      {"steep parallelogram", 2, 1, {1, 1, 1, 1}, {{300, 200}, {390, 240}, {250, 260}}, {0, 0, 700, 500}},
      {"flat parallelogram", 2, 2, {2, 2, 2, 2}, {{300, 200}, {420, 180}, {350, 230}}, {11, 7, 711, 507}},
      {"thin parallelogram", 2, 1, {1, 1, 1, 1}, {{100, 100}, {160, 130}, {110, 116}}, {0, 0, 640, 480}},
      {"skewed triangle", 1, 19, {1, 1, 1, 0}, {{300, 200}, {380, 230}, {330, 150}}, {0, 0, 700, 500}},
      {"skewed triangle, corner", 1, 19, {1, 1, 1, 0}, {{3, 3}, {90, 30}, {40, 70}}, {0, 0, 600, 450}},
      {"skewed hexagon", 3, 23, {1, 1, 1, 0}, {{200, 200}, {250, 170}, {330, 180}, {360, 240}}, {0, 0, 700, 500}},
      {"skewed hexagon, half-turns", 3, 24, {1, 2, 2, 0}, {{5, 40}, {40, 10}, {110, 30}, {120, 70}}, {0, 0, 640, 480}},
      // The model cell itself sticking out (a window made smaller): it is drawn, its neighbours
      // only where they lie wholly inside.
      {"model cell sticking out", 2, 1, {1, 1, 1, 1}, {{-30, -25}, {30, -15}, {-20, 35}}, {0, 0, 500, 400}},
      {"model triangle sticking out", 1, 19, {1, 1, 1, 0}, {{460, 300}, {540, 330}, {490, 250}}, {0, 0, 500, 400}},
  };
  for (const Case& k : cases) {
    CGrid g;
    ChangeLattice(g, [&](LatticeSettings& s) {
      s.type = kalmetra::LatticeType(k.lattice);
      s.edgeOps = {k.ops[0], k.ops[1], k.ops[2], k.ops[3]};
      s.cell = {k.p[0], k.p[1], k.p[2], k.lattice == 2 ? k.p[1] + (k.p[2] - k.p[0]) : k.p[3]};
    });
    EXPECT_GT(CheckFill(g, k.group, k.area, k.name), 12u) << k.name;
  }
}

TEST(LatticeFill, ATriangleCellThatFitsItsOperationsFillsTheAreaOnce) {
  // Every assignment of operations to the edges a, b, c (0: none, 1 half-turn, 2 and 3 the turns, 4
  // mirror; the three mirrors with each of their groups) on the shapes the groups use, each with its
  // corners renumbered three ways and mirrored, and on two shapes no group uses. A cell that fits is
  // built into a window without filling it: the cells close up round every corner.
  const double r3 = std::sqrt(3.0);
  const std::vector<std::array<DPoint, 3>> shapes = {
      {{{0, 0}, {80, 0}, {40, -40 * r3}}},  // equilateral
      {{{0, 0}, {80, 0}, {0, -80}}},        // right isosceles
      {{{0, 0}, {80, 0}, {20, -20 * r3}}},  // 30-60-90, the right angle at P2
      {{{0, 0}, {80, 0}, {0, -80 * r3}}},   // 30-60-90, the right angle at P0
      {{{0, 0}, {90, 0}, {45, -15 * r3}}},  // 120-30-30
      {{{0, 0}, {60, 10}, {10, 60}}},       // no group's
      {{{0, 0}, {90, 20}, {20, 50}}},       // no group's, obtuse
  };
  int fitting = 0;
  bool anyShapeFits[5][5][5][4] = {};
  for (const auto& shape : shapes)
    for (int turn = 0; turn < 3; ++turn)
      for (double flip : {1.0, -1.0}) {
        kalmetra::Cell cell{};
        for (int k = 0; k < 3; ++k) {
          const DPoint q = shape[std::size_t((k + turn) % 3)];
          cell[std::size_t(k)] = {300 + flip * q.x, 220 + q.y + 40};
        }
        for (int a = 0; a <= 4; ++a)
          for (int b = 0; b <= 4; ++b)
            for (int c = 0; c <= 4; ++c)
              for (int gi = 0; gi < 4; ++gi) {
                const int group = std::array{19, 11, 14, 17}[std::size_t(gi)];
                if (gi > 0 && (a != 4 || b != 4 || c != 4)) continue;
                if (!kalmetra::triangleCellFits({a, b, c, 1}, group, cell)) continue;
                anyShapeFits[a][b][c][gi] = true;
                ++fitting;
                CGrid g;
                ChangeLattice(g, [&](LatticeSettings& s) {
                  s.type = kalmetra::kTriangle;
                  s.edgeOps = {a, b, c, s.edgeOps[3]};
                });
                g.SetModelCell(cell, 3);
                g.SetDrawArea({0, 0, 600, 450});
                g.BuildCells(group);
                EXPECT_LT(g.Cells().activeCount(), 1000u) << a << b << c << " group " << group << " shape "
                                                          << (&shape - shapes.data()) << " turn " << turn << flip;
              }
      }
  EXPECT_GT(fitting, 500);
  // every combination the panel offers has a shape of its own
  for (kalmetra::TickSet combination : kalmetra::allowedCombinations(kalmetra::kTriangle)) {
    const auto ops = kalmetra::edgeOperations(kalmetra::kTriangle, combination);
    const bool mirrors = ops[0] == 4 && ops[1] == 4 && ops[2] == 4;
    for (int gi = 0; gi < (mirrors ? 4 : 1); ++gi)
      EXPECT_TRUE(anyShapeFits[ops[0]][ops[1]][ops[2]][gi]) << ops[0] << ops[1] << ops[2] << " " << gi;
  }
  // any triangle belongs to the half-turns, alone or with one mirror
  const kalmetra::Cell plain{{{10, 10}, {70, 20}, {20, 70}, {0, 0}}};
  for (const auto& ops : {std::array{1, 1, 1, 1}, {4, 1, 1, 1}, {1, 4, 1, 1}, {1, 1, 4, 1}})
    EXPECT_TRUE(kalmetra::triangleCellFits(ops, 18, plain));
  for (const auto& ops : {std::array{4, 4, 4, 1}, {4, 4, 1, 1}, {1, 2, 2, 1}, {4, 3, 3, 1}, {3, 1, 3, 1}})
    EXPECT_FALSE(kalmetra::triangleCellFits(ops, 14, plain));
}
