// The hexagon lattice: its panel, its builder (neighbours translated, turned ones renumbered), its
// neighbour rule and the motif plans of its groups.
#include "cell_fill.h"
#include "kalmetra/grid.h"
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

// The copy fills the parallelogram that holds the hexagon.
void MotifArea(const DPoint* P, DPoint area[4]) {
  CGrid::HexagonMotifBox(P, area[0], area[1], area[2]);
  area[3] = area[1] + area[2] - area[0];
}

const LatticeRules kRules{FillHexagons, HexagonVariant, kPlans, 3, Vertices, kOutline, MotifArea};

}  // namespace

const LatticeKind& HexagonKind() {
  static const std::vector<TickSet> combinations = makeCombinations();
  static const LatticeKind kind{kHexagon, kLayout, combinations, kGroups, 4, nullptr, kRules};
  return kind;
}

}  // namespace kalmetra
