#include "kalmetra/lattice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>

namespace kalmetra {
namespace {

constexpr Op kTriangleRows[] = {Op::H, Op::R3, Op::R4, Op::M};
constexpr Op kQuadRows[] = {Op::T, Op::H, Op::R3, Op::R4, Op::M, Op::G};
constexpr Op kHexagonRows[] = {Op::T, Op::H, Op::R3};

const PanelLayout kTriangleLayout{kTriangle, kTriangleRows, 3};
const PanelLayout kQuadLayout{kQuad, kQuadRows, 4};
const PanelLayout kHexagonLayout{kHexagon, kHexagonRows, 3};

// A combination written as one operation per edge, a to d.
TickSet combo(const PanelLayout& l, std::initializer_list<Op> ops) {
  TickSet s = 0;
  int e = 0;
  for (Op op : ops) s |= TickSet(1) << l.bit(op, e++);
  return s;
}

// "x on one edge, y on the two others", for each choice of the odd edge.
void addOddEdge(std::vector<TickSet>& out, const PanelLayout& l, Op odd, Op rest) {
  for (int e = 0; e < 3; ++e) {
    TickSet s = 0;
    for (int k = 0; k < 3; ++k) s |= TickSet(1) << l.bit(k == e ? odd : rest, k);
    out.push_back(s);
  }
}

std::vector<TickSet> makeTriangleCombinations() {
  const auto& l = kTriangleLayout;
  std::vector<TickSet> v{combo(l, {Op::M, Op::M, Op::M}), combo(l, {Op::H, Op::H, Op::H})};
  addOddEdge(v, l, Op::M, Op::H);
  addOddEdge(v, l, Op::H, Op::M);
  addOddEdge(v, l, Op::M, Op::R3);
  addOddEdge(v, l, Op::H, Op::R3);
  addOddEdge(v, l, Op::M, Op::R4);
  addOddEdge(v, l, Op::H, Op::R4);
  return v;
}

// Only the combinations that the classification names are offered; the adjacent-edge mirror or
// glide pairs with quarter turns would apply a stale group code.
std::vector<TickSet> makeQuadCombinations() {
  const auto& l = kQuadLayout;
  using enum Op;
  const std::initializer_list<Op> rows[] = {
      {T, T, T, T},                                                              // p1
      {H, T, H, T},     {T, H, T, H},                                            // p2
      {M, T, M, T},     {T, M, T, M}, {M, H, M, H}, {H, M, H, M},                // pm
      {G, T, G, T},     {T, G, T, G}, {H, H, H, H}, {G, H, G, H}, {H, G, H, G},  // pg
      {G, M, G, M},     {M, G, M, G},                                            // cm
      {M, M, M, M},                                                              // pmm
      {H, T, M, T},     {M, T, H, T}, {T, H, T, M}, {T, M, T, H},                // pmg
      {G, G, G, G},                                                              // pgg
      {H, M, M, M},     {M, H, M, M}, {M, M, H, M}, {M, M, M, H},                // cmm
      {R4, R4, R4, R4},                                                          // p4
      {R3, R3, R3, R3},                                                          // p3
  };
  std::vector<TickSet> v;
  for (const auto& r : rows) v.push_back(combo(l, r));
  return v;
}

std::vector<TickSet> makeHexagonCombinations() {
  const auto& l = kHexagonLayout;
  using enum Op;
  return {combo(l, {T, T, T}), combo(l, {R3, R3, R3}), combo(l, {T, H, H}), combo(l, {H, T, H}), combo(l, {H, H, T})};
}

}  // namespace

int PanelLayout::bit(Op op, int edge) const {
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r] == op) return int(r) * edges + edge;
  return -1;
}

constexpr int kTriangleGroups[] = {11, 12, 14, 15, 16, 17, 18, 19, 20, 21};
constexpr int kQuadGroups[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};
constexpr int kHexagonGroups[] = {22, 23, 24};

std::span<const LatticeKind> latticeKinds() {
  static const std::vector<TickSet> tri = makeTriangleCombinations();
  static const std::vector<TickSet> quad = makeQuadCombinations();
  static const std::vector<TickSet> hex = makeHexagonCombinations();
  static const LatticeKind kinds[] = {
      {kTriangle, kTriangleLayout, tri, kTriangleGroups, 3},
      {kQuad, kQuadLayout, quad, kQuadGroups, 4},
      {kHexagon, kHexagonLayout, hex, kHexagonGroups, 4},
  };
  return kinds;
}

const LatticeKind* latticeKind(int type) {
  for (const LatticeKind& k : latticeKinds())
    if (k.type == type) return &k;
  return nullptr;
}

LatticeType latticeOfGroup(int group) {
  for (const LatticeKind& k : latticeKinds())
    if (std::find(k.groups.begin(), k.groups.end(), group) != k.groups.end()) return k.type;
  return kNoLattice;
}

const PanelLayout& panelLayout(LatticeType type) {
  const LatticeKind* k = latticeKind(type);
  return k ? k->layout : kQuadLayout;
}

const std::vector<TickSet>& allowedCombinations(LatticeType type) {
  const LatticeKind* k = latticeKind(type);
  return k ? k->combinations : latticeKind(kQuad)->combinations;
}

int countTicks(TickSet s) { return std::popcount(s); }

bool panelCanTick(LatticeType t, TickSet s) {
  const LatticeKind* k = latticeKind(t);
  if (!k) return false;
  const auto& c = k->combinations;
  return std::any_of(c.begin(), c.end(), [s](TickSet comb) { return (s & ~comb) == 0; });
}

namespace {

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

std::array<int, 4> edgeOperations(LatticeType type, TickSet ticks) {
  const PanelLayout& l = panelLayout(type);
  std::array<int, 4> ops{};
  for (int b = 0; b < l.boxes(); ++b)
    if ((ticks >> b) & 1u) ops[std::size_t(l.edgeOfBit(b))] += b / l.edges + 1;
  return ops;
}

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

}  // namespace kalmetra
