// The hexagon lattice: its panel, its builder (neighbours translated, turned ones renumbered), its
// neighbour rule and the motif plans of its groups.
#include <algorithm>
#include <cmath>

#include "cell_fill.h"
#include "copy_warp.h"
#include "lattice_rules.h"

namespace kalmetra {

using fill::Mid;

namespace {

constexpr Op kRows[] = {Op::T, Op::H, Op::R3};
const PanelLayout kLayout{kHexagon, kRows, 3};
constexpr int kGroups[] = {22, 23, 24};

std::vector<TickSet> makeCombinations() {
  const auto& l = kLayout;
  using enum Op;
  return {combo(l, {T, T, T}), combo(l, {R3, R3, R3}), combo(l, {T, H, H}), combo(l, {H, T, H}), combo(l, {H, H, T})};
}

// ---------------------------------------------------------------- the builder

void HexagonVertices(const CGridCell& c, DPoint v[6]) {
  for (int j = 0; j < 4; ++j) v[j] = c.pt[j];
  v[4] = c.pt[3] + c.pt[0] - c.pt[1];
  v[5] = c.pt[0] + c.pt[3] - c.pt[2];
}

struct HexagonLattice {
  static constexpr int kEdges = 6, kStored = 5;
  const int* ops;
  static constexpr int kColumn[6] = {0, 1, 2, 0, 1, 2};
  int Place(const CGridCell& c, int k, DPoint n[5], DPoint v[6]) const {
    DPoint P[6];
    HexagonVertices(c, P);
    const DPoint t[6] = {P[1] - P[3], P[2] - P[4], P[2] - P[0], P[3] - P[1], P[4] - P[2], P[0] - P[2]};
    for (int j = 0; j < 6; ++j) v[j] = P[j] + t[k];
    const bool turned = ops[kColumn[k]] == 3;
    const int shift = (k % 2 == 0) ? 2 : 4;
    for (int j = 0; j < 4; ++j) n[j] = turned ? v[(j + shift) % 6] : v[j];
    n[4] = Mid(n[0], n[3]);
    return 6;
  }
  static DPoint Centre(const DPoint* p) { return Mid(p[0], p[3]); }
  int Op(int k) const { return ops[kColumn[k]]; }
  void BackLink(CGridCell* c, int k, CGridCell* n) const { n->links[(k + 3) % 6] = c; }
};

void FillHexagons(CCellList& cells, CGridCell& model, const FillInput& in, int group) {
  const HexagonLattice lattice{in.ops.data()};
  fill::Fill(cells, model, lattice, group, in);
}

// ---------------------------------------------------------------- neighbour rule

// Hexagon lattice.
constexpr int kH22[] = {2, 3, 2, 3, 2, 3, 3, 1, 3, 1, 3, 1, 1, 2, 1, 2, 1, 2};
constexpr int kH24[] = {1, 2, 2, 2, 1, 1};

constexpr VariantTable kHexagonTables[] = {{22, 3, 6, kH22}, {23, 3, 6, kH22}, {24, 2, 3, kH24}};

int HexagonVariant(int variant, int edge, int group, std::span<const int, 4> ops) {
  const int a = ops[0], b = ops[1], c = ops[2];
  int e = edge;
  const VariantTable* table = FindTable(kHexagonTables, group);
  if (e < 1 || e > 6) return 0;
  if (group == 24) {
    if (a == 1) e = (e + 2) % 3 + 1;
    if (b == 1) e = (e + 1) % 3 + 1;
    if (c == 1) e = e % 3 + 1;
  }
  return TableVariant(table, variant, e);
}

// ---------------------------------------------------------------- motif plans and outline

using namespace plan;

constexpr Step kG22[] = {R(2, -2 * pi / 3, kA, kB, kC, 1), R(3, -4 * pi / 3, kA, kB, kC, 2)};
constexpr Step kG23[] = {W(2, kA, kB, kC, 1), W(3, kA, kB, kC, 2)};
constexpr Case kOnlyG22[] = {{nullptr, kG22}};
constexpr Case kOnlyG23[] = {{nullptr, kG23}};

const GroupPlan kPlans[] = {
    {22, kOnlyG22},
    {23, kOnlyG23},
    {24, kOnlyHalfTurn},
};

int Vertices(const DPoint* P, DPoint v[6]) {
  for (int j = 0; j < 4; ++j) v[j] = P[j];
  v[4] = P[3] + P[0] - P[1];
  v[5] = P[0] + P[3] - P[2];
  return 6;
}
constexpr int kOutline[] = {0, 1, 2, 3, 4, 5};

// Intersection of the line through p with direction d and the line through q with direction e.
bool Intersect(DPoint p, DPoint d, DPoint q, DPoint e, DPoint& out) {
  double det = d.x * e.y - d.y * e.x;
  double scale = std::hypot(d.x, d.y) * std::hypot(e.x, e.y);
  if (!(std::fabs(det) > 1e-12 * scale)) return false;
  double t = ((q.x - p.x) * e.y - (q.y - p.y) * e.x) / det;
  out = {p.x + t * d.x, p.y + t * d.y};
  return true;
}

// Corners A, B, C of the parallelogram that holds a hexagon with points p (P0..P3 stored).
void MotifBox(const DPoint p[4], DPoint& a, DPoint& b, DPoint& c) {
  const DPoint P4 = p[3] + p[0] - p[1];
  const DPoint P5 = p[0] + p[3] - p[2];
  auto axisAligned = [&] {
    a = {p[0].x, p[1].y};
    b = {p[3].x, p[1].y};
    c = {p[0].x, P4.y};
  };
  if (std::fabs(p[2].y - p[1].y) < 1e-6) return axisAligned();
  // Bounded by the lines P1P2 and P5P4 and the two lines through P0 and P3 parallel to P4 - P2.
  const DPoint side = p[2] - p[1];
  const DPoint across = P4 - p[2];
  if (!Intersect(p[1], side, p[0], across, a) || !Intersect(p[1], side, p[3], across, b) ||
      !Intersect(P5, P4 - P5, p[0], across, c))
    axisAligned();
}

// The copy fills the parallelogram that holds the hexagon.
void MotifArea(const DPoint* P, DPoint area[4]) {
  MotifBox(P, area[0], area[1], area[2]);
  area[3] = area[1] + area[2] - area[0];
}

// The copy is cut to the model hexagon grown by a pixel, centred on the copy; pixels at its edge
// read the motif's last row or column.
void WarpCopy(const CopyWarp& f) {
  DPoint v[6];
  Vertices(f.ref, v);
  DPoint hex[6];
  for (int j = 0; j < 6; ++j) {
    const DPoint& o = v[(j + 3) % 6];
    hex[j].x = v[j].x + (v[j].x < o.x ? -1 : v[j].x > o.x ? 1 : 0);
    hex[j].y = v[j].y + (v[j].y < o.y ? -1 : v[j].y > o.y ? 1 : 0);
  }
  double minx = hex[0].x, maxx = hex[0].x, miny = hex[0].y, maxy = hex[0].y;
  for (const auto& q : hex) {
    minx = std::min(minx, q.x);
    maxx = std::max(maxx, q.x);
    miny = std::min(miny, q.y);
    maxy = std::max(maxy, q.y);
  }
  const double dx = f.cw / 2 - (minx + maxx) / 2, dy = f.ch / 2 - (miny + maxy) / 2;
  for (auto& q : hex) {
    q.x += dx;
    q.y += dy;
  }
  double area = 0;
  for (int j = 0; j < 6; ++j) area += hex[j].x * hex[(j + 1) % 6].y - hex[(j + 1) % 6].x * hex[j].y;
  const bool clockwise = area < 0;
  const int w = f.w, h = f.h;
  WarpPixels(f, [&hex, clockwise, w, h](double x, double y, int& sx, int& sy) {
    for (int j = 0; j < 6; ++j) {
      const DPoint& p = hex[j];
      const DPoint& q = hex[(j + 1) % 6];
      const double cr = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
      if (clockwise ? cr > 0 : cr < 0) return false;
    }
    sx = std::clamp(sx, 0, w);
    sy = std::clamp(sy, 0, h);
    return true;
  });
}

const LatticeRules kRules{FillHexagons, HexagonVariant, kPlans, WarpCopy, Vertices, kOutline, MotifArea};

}  // namespace

const LatticeKind& HexagonKind() {
  static const std::vector<TickSet> combinations = makeCombinations();
  static const LatticeKind kind{kHexagon, kLayout, combinations, kGroups, 4, nullptr, kRules};
  return kind;
}

}  // namespace kalmetra
