// The triangle lattice: its panel, the cells that close up round its corners, its builder (each
// neighbour a half-turn or a mirror image of the cell across an edge), its neighbour rule and the
// motif plans of its groups.
#include <algorithm>
#include <cmath>

#include "cell_fill.h"
#include "copy_warp.h"
#include "kalmetra/grid.h"
#include "lattice_rules.h"

namespace kalmetra {

using fill::Mid;

namespace {

constexpr Op kRows[] = {Op::H, Op::R3, Op::R4, Op::M};
const PanelLayout kLayout{kTriangle, kRows, 3};
constexpr int kGroups[] = {11, 12, 14, 15, 16, 17, 18, 19, 20, 21};

// "x on one edge, y on the two others", for each choice of the odd edge.
void addOddEdge(std::vector<TickSet>& out, const PanelLayout& l, Op odd, Op rest) {
  for (int e = 0; e < 3; ++e) {
    TickSet s = 0;
    for (int k = 0; k < 3; ++k) s |= TickSet(1) << l.bit(k == e ? odd : rest, k);
    out.push_back(s);
  }
}

std::vector<TickSet> makeCombinations() {
  const auto& l = kLayout;
  std::vector<TickSet> v{combo(l, {Op::M, Op::M, Op::M}), combo(l, {Op::H, Op::H, Op::H})};
  addOddEdge(v, l, Op::M, Op::H);
  addOddEdge(v, l, Op::H, Op::M);
  addOddEdge(v, l, Op::M, Op::R3);
  addOddEdge(v, l, Op::H, Op::R3);
  addOddEdge(v, l, Op::M, Op::R4);
  addOddEdge(v, l, Op::H, Op::R4);
  return v;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kAngleTolerance = 1e-6;   // radians
constexpr double kLengthTolerance = 1e-6;  // of the longest side

bool near(double a, double b) { return std::fabs(a - b) <= kAngleTolerance; }

// A whole combination's operations (1 half-turn, 2 and 3 the turns, 4 mirror) on this cell.
bool combinationFits(const int ops[3], int group, const double len[3], const double angle[3]) {
  const double scale = std::max({len[0], len[1], len[2]});
  const auto sameLength = [&](int e, int f) { return std::fabs(len[e] - len[f]) <= kLengthTolerance * scale; };
  // The corner between the two edges of one operation; the turns need an isosceles corner. Their
  // neighbours are mirrored with the corners renumbered, and these are the shapes that close up.
  const auto cornerBetween = [&](int op) {
    for (int k = 0; k < 3; ++k)
      if (ops[k] != op) return k;
    return 0;
  };
  const auto isoscelesCorner = [&](int corner, double a) {
    return near(angle[corner], a) && sameLength((corner + 1) % 3, (corner + 2) % 3);
  };
  int count[5] = {};
  for (int k = 0; k < 3; ++k) ++count[ops[k]];
  if (count[3] == 2) return isoscelesCorner(cornerBetween(3), kPi / 2);
  if (count[2] == 2) return isoscelesCorner(cornerBetween(2), 2 * kPi / 3);

  // Half-turns and mirrors keep the corners' numbering. The half-turn edges join corners into
  // chains (corner k is opposite edge k); a chain that ends in mirrors at both ends is repeated
  // round its corner by reflection, so its angle must divide a half turn, or divide a full turn an
  // odd number of times with the chain symmetric about its middle.
  if (count[1] < 3) {
    bool seen[3] = {};
    for (int start = 0; start < 3; ++start) {
      if (seen[start]) continue;
      seen[start] = true;
      double sum = angle[start];
      int endEdge[2];
      for (int dir = 0; dir < 2; ++dir) {
        int corner = start, edge = (start + 1 + dir) % 3;
        while (ops[edge] == 1) {
          corner = 3 - edge - corner;  // the edge's other end
          edge = 3 - corner - edge;    // and that corner's other edge
          seen[corner] = true;
          sum += angle[corner];
        }
        endEdge[dir] = edge;
      }
      if (!(sum > kAngleTolerance)) return false;
      const double k = std::round(kPi / sum);
      if (near(sum, kPi / k)) continue;
      const double m = std::round(2 * kPi / sum);
      if (std::fmod(m, 2.0) != 1.0 || !near(sum, 2 * kPi / m) || !sameLength(endEdge[0], endEdge[1])) return false;
    }
  }
  if (count[4] == 2 && count[1] == 1) return near(angle[cornerBetween(4)], kPi / 2);
  if (count[4] == 3) {
    double a[3] = {angle[0], angle[1], angle[2]};
    std::sort(a, a + 3);
    switch (group) {
      case 11: return near(a[0], kPi / 4) && near(a[1], kPi / 4) && near(a[2], kPi / 2);
      case 14: return near(a[0], kPi / 3) && near(a[1], kPi / 3) && near(a[2], kPi / 3);
      case 17: return near(a[0], kPi / 6) && near(a[1], kPi / 3) && near(a[2], kPi / 2);
      default: break;
    }
  }
  return true;
}

}  // namespace

bool triangleCellFits(const std::array<int, 4>& edgeOps, int group, const Cell& cell) {
  double len[3], angle[3];
  for (int k = 0; k < 3; ++k) {
    const paint::PointD u = cell[std::size_t((k + 1) % 3)] - cell[std::size_t(k)];
    const paint::PointD v = cell[std::size_t((k + 2) % 3)] - cell[std::size_t(k)];
    const paint::PointD d = u - v;
    len[k] = std::hypot(d.x, d.y);
    angle[k] = std::atan2(std::fabs(u.x * v.y - u.y * v.x), u.x * v.x + u.y * v.y);
    if (!std::isfinite(len[k]) || !std::isfinite(angle[k])) return false;
  }
  const PanelLayout& l = panelLayout(kTriangle);
  TickSet ticks = 0;
  for (int e = 0; e < 3; ++e) {
    const int op = edgeOps[std::size_t(e)];
    if (op >= 1 && op <= 4) ticks |= TickSet(1) << ((op - 1) * l.edges + e);
  }
  const TickSet mirrors =
      (TickSet(1) << l.bit(Op::M, 0)) | (TickSet(1) << l.bit(Op::M, 1)) | (TickSet(1) << l.bit(Op::M, 2));
  for (TickSet combination : allowedCombinations(kTriangle)) {
    if ((ticks & ~combination) != 0) continue;
    const auto ops = edgeOperations(kTriangle, combination);
    const int whole[3] = {ops[0], ops[1], ops[2]};
    // two of three mirrors may still become any of the three mirror groups
    const bool named = ticks == combination || combination != mirrors;
    if (named ? combinationFits(whole, group, len, angle)
              : combinationFits(whole, 11, len, angle) || combinationFits(whole, 14, len, angle) ||
                    combinationFits(whole, 17, len, angle))
      return true;
  }
  return false;
}

// ---------------------------------------------------------------- the builder

namespace {

// Mirror image of p in the line through e1 and e2; an almost vertical line is taken as the
// vertical through `vertical` and only x is mirrored.
DPoint MirrorInEdge(DPoint p, DPoint e1, DPoint e2, DPoint vertical) {
  if (std::fabs(e1.x - e2.x) < 1e-6) return {2 * vertical.x - p.x, p.y};
  DPoint d = e2 - e1;
  double len2 = d.x * d.x + d.y * d.y;
  double t = ((p.x - e1.x) * d.x + (p.y - e1.y) * d.y) / len2;
  DPoint foot = e1 + t * d;
  return 2.0 * foot - p;
}

bool IsRotation(int op) { return op == 2 || op == 3; }

struct TriKeyPoint {
  long long x, y;
};

long long RoundHalfUp(double v) { return (long long)(v + 0.5); }

// The key point of a triangle: halfway between the vertex opposite its longest side and that
// side's midpoint, in whole pixels.
bool TriangleKeyPoint(DPoint p, DPoint q, DPoint r, TriKeyPoint& out) {
  DPoint v[3] = {p, q, r};
  for (const auto& w : v)
    if (!(std::fabs(w.x) < 1e9) || !(std::fabs(w.y) < 1e9)) return false;
  auto less = [](DPoint a, DPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  if (less(v[1], v[0])) std::swap(v[0], v[1]);
  if (less(v[2], v[1])) std::swap(v[1], v[2]);
  if (less(v[1], v[0])) std::swap(v[0], v[1]);
  DPoint S = v[0], M = v[1], L = v[2];
  auto dist = [](DPoint a, DPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
  double d1 = dist(S, M), d2 = dist(L, M), d3 = dist(S, L) - 1e-6;
  DPoint s1, s2, opp;
  if (d1 >= d2 - 1e-6) {
    if (d1 >= d3) {
      s1 = S;
      s2 = M;
      opp = L;
    } else {
      s1 = S;
      s2 = L;
      opp = M;
    }
  } else {
    if (d2 < d3) {
      s1 = S;
      s2 = L;
      opp = M;
    } else {
      s1 = M;
      s2 = L;
      opp = S;
    }
  }
  DPoint mid = Mid(s1, s2);
  long long ox = RoundHalfUp(opp.x), oy = RoundHalfUp(opp.y);
  long long mx = RoundHalfUp(mid.x), my = RoundHalfUp(mid.y);
  out.x = ox + (mx - ox) / 2;
  out.y = oy + (my - oy) / 2;
  return true;
}

}  // namespace

std::uint32_t CGrid::TriangleKey(const DPoint& p, const DPoint& q, const DPoint& r) {
  TriKeyPoint k;
  if (!TriangleKeyPoint(p, q, r, k)) return 0;
  double key = double(k.x + 5) * 0.1 * 10000.0 + double(k.y + 5) * 0.1 * 10.0;
  return std::uint32_t(std::int64_t(key));
}

namespace {

// Vertices of the triangle across `link` of cell `c`, or false when the edge's operation places
// no neighbour.
bool TriangleNeighbour(const CGridCell& c, int link, const int ops[3], DPoint out[3], DPoint& apex) {
  const DPoint P0 = c.pt[0], P1 = c.pt[1], P2 = c.pt[2];
  const int op = ops[link];
  if (op < 1 || op > 4) return false;
  const int a = ops[0], b = ops[1];
  DPoint e1, e2, opp, vertical;
  switch (link) {
    case 0:
      e1 = P1;
      e2 = P2;
      opp = P0;
      vertical = P1;
      break;
    case 1:
      e1 = P0;
      e2 = P2;
      opp = P1;
      vertical = P2;
      break;
    default:
      e1 = P0;
      e2 = P1;
      opp = P2;
      vertical = P0;
      break;
  }
  DPoint X = op == 1 ? e1 + e2 - opp : MirrorInEdge(opp, e1, e2, vertical);
  apex = X;
  auto set = [&](DPoint q0, DPoint q1, DPoint q2) {
    out[0] = q0;
    out[1] = q1;
    out[2] = q2;
  };
  switch (link) {
    case 0:
      if (op == 1) set(X, P2, P1);
      else if (op == 4) set(X, P1, P2);
      else if (IsRotation(b)) set(P1, X, P2);
      else set(P2, P1, X);
      break;
    case 1:
      if (op == 1) set(P2, X, P0);
      else if (op == 4) set(P0, X, P2);
      else if (IsRotation(a)) set(X, P0, P2);
      else set(P0, P2, X);
      break;
    default:
      if (op == 1) set(P1, P0, X);
      else if (op == 4) set(P0, P1, X);
      else if (IsRotation(a)) set(X, P1, P0);
      else set(P0, X, P1);
      break;
  }
  return true;
}

// The link of the neighbour that points back across the edge, or -1.
int TriangleBackLink(int link, const int ops[3]) {
  const int op = ops[link];
  const bool rot = IsRotation(op);
  if (!rot && op != 1 && op != 4) return -1;
  switch (link) {
    case 0: return rot ? (IsRotation(ops[1]) ? 1 : 0) : 0;
    case 1: return rot ? (IsRotation(ops[0]) ? 0 : 2) : 1;
    default: return rot ? (IsRotation(ops[0]) ? 0 : 1) : 2;
  }
}

struct TriangleLattice {
  static constexpr int kEdges = 3, kStored = 3;
  int ops[3];
  int Place(const CGridCell& c, int k, DPoint n[5], DPoint v[6]) const {
    DPoint apex;
    if (!TriangleNeighbour(c, k, ops, n, apex)) return 0;
    for (int j = 0; j < 3; ++j) v[j] = n[j];
    return 3;
  }
  static DPoint Centre(const DPoint* p) { return {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3}; }
  int Op(int k) const { return ops[k]; }
  void BackLink(CGridCell* c, int k, CGridCell* n) const {
    const int back = TriangleBackLink(k, ops);
    if (back >= 0) n->links[back] = c;
  }
};

void FillTriangles(CCellList& cells, CGridCell& model, const FillInput& in, int group) {
  model.variant = 1;
  const auto ops = in.ops;
  const TriangleLattice lattice{{ops[0], ops[1], ops[2]}};
  fill::Fill(cells, model, lattice, group, in);
}

// ---------------------------------------------------------------- neighbour rule

// Triangle lattice, edges 1..3.
constexpr int kP4m[] = {2, 8, 4, 1, 3, 7, 4, 2, 6, 3, 5, 1, 6, 4, 8, 5, 7, 3, 8, 6, 2, 7, 1, 5};
constexpr int kP4g[] = {8, 2, 4, 3, 1, 7, 6, 4, 2, 1, 3, 5, 4, 6, 8, 7, 5, 3, 2, 8, 6, 5, 7, 1};
constexpr int kP3ml[] = {2, 6, 4, 1, 3, 5, 4, 2, 6, 3, 5, 1, 6, 4, 2, 5, 1, 3};
constexpr int kP3lm[] = {6, 2, 3, 4, 3, 1, 5, 1, 2, 2, 6, 5, 3, 4, 6, 1, 5, 4};
constexpr int kP6[] = {6, 2, 3, 4, 3, 1, 5, 1, 2, 2, 5, 6, 3, 6, 4, 1, 4, 5};
constexpr int kP6m[] = {11, 2,  6, 10, 1, 3, 7, 4, 2,  12, 3,  5, 9, 6,  4,  8, 5, 1,
                        3,  12, 8, 6,  9, 7, 5, 8, 10, 2,  11, 9, 1, 10, 12, 4, 7, 11};
constexpr int kPmgT[] = {3, 2, 2, 4, 1, 1, 1, 4, 4, 2, 3, 3};
constexpr int kP2T[] = {2, 2, 2, 1, 1, 1};
constexpr int kP4T[] = {3, 2, 4, 4, 1, 3, 2, 4, 1, 1, 3, 2};
constexpr int kCmmT[] = {4, 2, 3, 3, 1, 4, 2, 4, 1, 1, 3, 2};

constexpr VariantTable kTriangleTables[] = {
    {11, 8, 3, kP4m},  {12, 8, 3, kP4g},  {14, 6, 3, kP3ml}, {15, 6, 3, kP3lm}, {16, 6, 3, kP6},
    {17, 12, 3, kP6m}, {18, 4, 3, kPmgT}, {19, 2, 3, kP2T},  {20, 4, 3, kP4T},  {21, 4, 3, kCmmT},
};
int Rot3a(int e) { return e % 3 + 1; }        // 1,2,3 -> 2,3,1
int Rot3b(int e) { return (e + 1) % 3 + 1; }  // 1,2,3 -> 3,1,2

int TriangleVariant(int variant, int edge, int group, std::span<const int, 4> ops) {
  const int a = ops[0], b = ops[1], c = ops[2];
  int e = edge;
  const VariantTable* table = FindTable(kTriangleTables, group);
  if (e < 1 || e > 3) return 0;
  switch (group) {
    case 12:
      if (a == 4) e = Rot3a(e);
      if (c == 4) e = Rot3b(e);
      break;
    case 15:
    case 18:
      if (b == 4) e = Rot3b(e);
      if (c == 4) e = Rot3a(e);
      break;
    case 16:
      if (b == 1) e = Rot3b(e);
      if (c == 1) e = Rot3a(e);
      break;
    case 20:
      if (c == 1) e = Rot3b(e);
      if (a == 1) e = Rot3a(e);
      break;
    case 21:
      if (a == 4) e = Rot3a(e);
      if (b == 4) e = Rot3b(e);
      break;
    default: break;
  }
  return TableVariant(table, variant, e);
}

// ---------------------------------------------------------------- motif plans and outline

using namespace plan;

constexpr Step kG11[] = {W(2, kA1, kB, kC, 1), W(3, kA, kC, kB1, 2), W(4, kA, kB, kC1, 3), W(5, kA1, kC, kB, 0),
                         W(6, kA, kC, kB, 1),  W(7, kA, kC1, kB, 2), W(8, kA, kB1, kC, 3)};
constexpr Step kG14[] = {W(2, kA1, kB, kC, 1), W(3, kB, kC, kA, 2), W(4, kA, kB, kC1, 0), W(5, kC, kA, kB, 1),
                         W(6, kA, kB1, kC, 2)};
constexpr Step kG17[] = {W(2, kA, kB1, kC, 1),
                         R(3, -2 * pi / 3, kA, kB, kC, 0),
                         R(4, 2 * pi / 3, kA, kB, kC1, 1),
                         R(5, 2 * pi / 3, kA, kB, kC, 0),
                         W(6, kA, kB, kC1, 1),
                         R(7, pi / 3, kA, kB1, kC, 3),
                         R(8, -pi / 3, kA, kB, kC, 2),
                         R(9, -pi / 3, kA, kB1, kC, 3),
                         R(10, -pi, kA, kB, kC, 2),
                         W(11, kA1, kB, kC, 3),
                         R(12, pi / 3, kA, kB, kC, 2)};

constexpr Step kG12A[] = {W(2, kA1, kB, kC, 1), W(3, kA, kB, kC1, 2), W(4, kA, kC, kB1, 3), W(5, kA1, kC, kB, 0),
                          W(6, kA, kC, kB, 1),  W(7, kA, kB1, kC, 2), W(8, kA, kC1, kB, 3)};
constexpr Step kG12B[] = {W(2, kA, kB1, kC, 1), W(3, kA1, kB, kC, 2), W(4, kC1, kB, kA, 3), W(5, kC, kB1, kA, 0),
                          W(6, kC, kB, kA, 1),  W(7, kA, kB, kC1, 2), W(8, kC, kB, kA1, 3)};
constexpr Step kG12C[] = {W(2, kA, kB, kC1, 1), W(3, kA, kB1, kC, 2), W(4, kB, kA1, kC, 3), W(5, kB, kA, kC1, 0),
                          W(6, kB, kA, kC, 1),  W(7, kA1, kB, kC, 2), W(8, kB1, kA, kC, 3)};

// Groups 15 and 16: the two turns, then the mirrored cell (p, q, r) turned both ways and warped plain.
constexpr std::array<Step, 5> TurnsAndMirror(Pt p, Pt q, Pt r) {
  return {R(2, -2 * pi / 3, kA, kB, kC, 1), R(3, 2 * pi / 3, kA, kB, kC, 2), R(4, -2 * pi / 3, p, q, r, 0),
          R(5, 2 * pi / 3, p, q, r, 1), W(6, p, q, r, 2)};
}
constexpr auto kG15A = TurnsAndMirror(kA1, kB, kC), kG15B = TurnsAndMirror(kA, kB1, kC),
               kG15C = TurnsAndMirror(kA, kB, kC1);
constexpr auto kG16A = TurnsAndMirror(kA1, kC, kB), kG16B = TurnsAndMirror(kC, kB1, kA),
               kG16C = TurnsAndMirror(kB, kA, kC1);

// Group 18: the half-turn, then the mirrored cell plain and half-turned.
constexpr std::array<Step, 3> HalfTurnAndMirror(Pt p, Pt q, Pt r) {
  return {R(2, pi, kA, kB, kC, 1), W(3, p, q, r, 2), R(4, pi, p, q, r, 3)};
}
constexpr auto kG18A = HalfTurnAndMirror(kA1, kB, kC), kG18B = HalfTurnAndMirror(kA, kB1, kC),
               kG18C = HalfTurnAndMirror(kA, kB, kC1);

constexpr Step kG20A[] = {W(2, kA1, kC, kB, 1), W(3, kA, kC1, kB, 2), W(4, kA, kC, kB1, 3)};
constexpr Step kG20B[] = {W(2, kC, kB1, kA, 1), W(3, kC, kB, kA1, 2), W(4, kC1, kB, kA, 3)};
constexpr Step kG20C[] = {W(2, kB, kA, kC1, 1), W(3, kB1, kA, kC, 2), W(4, kB, kA1, kC, 3)};

// With the half-turn on edge a, slots 2 and 4 trade places so that the copies match the neighbour
// rule's variants.
constexpr Step kG21A[] = {W(2, kA, kB, kC1, 1), W(3, kA, kB1, kC1, 2), W(4, kA, kB1, kC, 3)};
constexpr Step kG21B[] = {W(2, kA1, kB, kC, 1), W(3, kA1, kB, kC1, 2), W(4, kA, kB, kC1, 3)};
constexpr Step kG21C[] = {W(2, kA, kB1, kC, 1), W(3, kA1, kB1, kC, 2), W(4, kA1, kB, kC, 3)};
constexpr Case kOnlyG11[] = {{nullptr, kG11}};
constexpr Case kOnlyG14[] = {{nullptr, kG14}};
constexpr Case kOnlyG17[] = {{nullptr, kG17}};

// Groups 12, 15 and 18 take their steps from the columns with a mirror (code 4), 16, 20 and 21 from
// those with a half-turn (code 1).
const GroupPlan kPlans[] = {
    {11, kOnlyG11},
    {12, {}, 4, {kG12A, kG12B, kG12C}},
    {14, kOnlyG14},
    {15, {}, 4, {kG15A, kG15B, kG15C}},
    {16, {}, 1, {kG16A, kG16B, kG16C}},
    {17, kOnlyG17},
    {18, {}, 4, {kG18A, kG18B, kG18C}},
    {19, kOnlyHalfTurn},
    {20, {}, 1, {kG20A, kG20B, kG20C}},
    {21, {}, 1, {kG21A, kG21B, kG21C}},
};

int Vertices(const DPoint* P, DPoint v[6]) {
  for (int j = 0; j < 3; ++j) v[j] = P[j];
  return 3;
}
constexpr int kOutline[] = {0, 1, 2};

// Its P3 means nothing (and is stale in reused cells): the copy fills P0, P1, P2, P1 + P2 - P0.
void MotifArea(const DPoint* P, DPoint area[4]) {
  area[0] = P[0];
  area[1] = P[1];
  area[2] = P[2];
  area[3] = P[1] + P[2] - P[0];
}

// The copy is the warped motif's half on the side of its top-left corner.
void WarpCopy(const CopyWarp& f) {
  const int w = f.w, h = f.h;
  WarpPixels(f, [w, h](double, double, int sx, int sy) {
    return !(sx < 0 || sy < 0 || double(sx) * h + double(sy) * w >= double(w) * h);
  });
}

const LatticeRules kRules{FillTriangles, TriangleVariant, kPlans, WarpCopy, Vertices, kOutline, MotifArea};

}  // namespace

const LatticeKind& TriangleKind() {
  static const std::vector<TickSet> combinations = makeCombinations();
  static const LatticeKind kind{kTriangle, kLayout, combinations, kGroups, 3, triangleCellFits, kRules};
  return kind;
}

}  // namespace kalmetra
