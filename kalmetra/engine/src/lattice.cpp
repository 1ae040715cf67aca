#include "kalmetra/lattice.h"

#include <algorithm>
#include <bit>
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

const PanelLayout& panelLayout(LatticeType type) {
  switch (type) {
    case kTriangle: return kTriangleLayout;
    case kHexagon: return kHexagonLayout;
    default: return kQuadLayout;
  }
}

const std::vector<TickSet>& allowedCombinations(LatticeType type) {
  static const std::vector<TickSet> tri = makeTriangleCombinations();
  static const std::vector<TickSet> quad = makeQuadCombinations();
  static const std::vector<TickSet> hex = makeHexagonCombinations();
  switch (type) {
    case kTriangle: return tri;
    case kHexagon: return hex;
    default: return quad;
  }
}

int countTicks(TickSet s) { return std::popcount(s); }

bool panelCanTick(LatticeType t, TickSet s) {
  if (t != kTriangle && t != kQuad && t != kHexagon) return false;
  const auto& c = allowedCombinations(t);
  return std::any_of(c.begin(), c.end(), [s](TickSet comb) { return (s & ~comb) == 0; });
}

}  // namespace kalmetra
