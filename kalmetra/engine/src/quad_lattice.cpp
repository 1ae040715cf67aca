// The parallelogram lattice: its panel, its builder (in either layout), its neighbour rule and the
// motif plans of its groups.
#include "cell_fill.h"
#include "copy_warp.h"
#include "kalmetra/motif_bitmap.h"
#include "lattice_rules.h"

namespace kalmetra {

using fill::Mid;

namespace {

// Collects the parallelogram lattice's panel rows, allowed edge combinations, cell builder,
// neighbour-variant rule and motif plans into one LatticeRules record, which QuadKind hands out.
// FillQuads wraps the fill input in a QuadLattice, and fill::Fill calls its Place, Op and BackLink
// to lay each neighbour parallelogram beside a cell and link it back. QuadVariant turns a cell's
// copy number and a crossed edge into the neighbour's copy number, while kPlans chooses the plan
// steps for each group from the edge operations. The alt layout flag changes both neighbour
// placement and back-linking, so the two must stay in step.
constexpr Op kRows[] = {Op::T, Op::H, Op::R3, Op::R4, Op::M, Op::G};
const PanelLayout kLayout{kQuad, kRows, 4};
// Every code listed here also has an entry in kPlans and kQuadTables.
constexpr int kGroups[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};

// Only the combinations that the classification names are offered; the adjacent-edge mirror or
// glide pairs with quarter turns would apply a stale group code.
std::vector<TickSet> makeCombinations() {
  const auto& l = kLayout;
  using enum Op;
  // Each row gives the operations on edges 0 to 3 in order, and combo turns it into panel tick
  // bits.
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

// ---------------------------------------------------------------- the builder

void QuadNeighbour(const CGridCell& c, int link, bool alt, DPoint out[4]) {
  const DPoint P0 = c.pt[0];
  // pt[3] is never read: the far corner is always taken as P0 + u + v, so a cell is fully given by
  // pt[0], pt[1] and pt[2].
  const DPoint u = c.pt[1] - P0, v = c.pt[2] - P0;
  auto set = [&](DPoint a, DPoint b, DPoint d, DPoint e) {
    out[0] = a;
    out[1] = b;
    out[2] = d;
    out[3] = e;
  };
  if (!alt) {
    switch (link) {
      // In the plain layout each neighbour is the cell translated by u, v, -u or -v. For example,
      // link 0 yields P0+u, P0+2u, P0+u+v and P0+2u+v.
      case 0: set(P0 + u, P0 + 2.0 * u, P0 + u + v, P0 + 2.0 * u + v); break;
      case 1: set(P0 + v, P0 + u + v, P0 + 2.0 * v, P0 + u + 2.0 * v); break;
      case 2: set(P0 - u, P0, P0 - u + v, P0 + v); break;
      default: set(P0 - v, P0 + u - v, P0, P0 + u); break;
    }
  } else {
    switch (link) {
      // In the alt layout the neighbour's corners come in a turned order. Across link 0, for
      // instance, its pt[0] is P0+2u+v rather than the corner nearest P0.
      case 0: set(P0 + 2.0 * u + v, P0 + 2.0 * u + 2.0 * v, P0 + u, P0 + u + v); break;
      case 1: set(P0 + u + 2.0 * v, P0 + v, P0 + 2.0 * u + 2.0 * v, P0 + u + v); break;
      case 2: set(P0, P0 + v, P0 - u - v, P0 - u); break;
      default: set(P0 - v, P0 + u, P0 - u - v, P0); break;
    }
  }
}

void QuadBackLink(CGridCell* c, int link, CGridCell* n, bool alt) {
  if (!alt) {
    // Opposite edges differ by two, so a neighbour reached across link 0 points back through its
    // link 2.
    n->links[(link + 2) % 4] = c;
    return;
  }
  // Here link numbers turn with the corners, so the back link is found by geometry instead. A
  // corner of c on the shared edge is located among n's corners by exact coordinate equality and
  // mapped to n's link. If nothing matches exactly, no back link is set.
  static constexpr int kProbe[4] = {1, 3, 2, 0};
  static constexpr int kLinkOfVertex[4] = {2, 3, 1, 0};
  const DPoint probe = c->pt[kProbe[link]];
  for (int j = 0; j < 4; ++j)
    if (n->pt[j].x == probe.x && n->pt[j].y == probe.y) n->links[kLinkOfVertex[j]] = c;
}

struct QuadLattice {
  static constexpr int kEdges = 4, kStored = 5;
  bool alt;
  const int* ops;
  int Place(const CGridCell& c, int k, DPoint n[5], DPoint v[6]) const {
    QuadNeighbour(c, k, alt, n);
    // n[4] is the midpoint of the diagonal from n[0] to n[3], the cell's centre. v lists the
    // corners in order round the outline.
    n[4] = Mid(n[0], n[3]);
    v[0] = n[0];
    v[1] = n[1];
    v[2] = n[3];
    v[3] = n[2];
    return 4;
  }
  static DPoint Centre(const DPoint* p) { return Mid(p[0], p[3]); }
  int Op(int k) const { return ops[k]; }
  void BackLink(CGridCell* c, int k, CGridCell* n) const { QuadBackLink(c, k, n, alt); }
};

void FillQuads(CCellList& cells, CGridCell& model, const FillInput& in, int group) {
  const QuadLattice lattice{in.altQuadLayout, in.ops.data()};
  fill::Fill(cells, model, lattice, group, in);
}

// ---------------------------------------------------------------- neighbour rule

// Parallelogram lattice, edges 1..4.
constexpr int kQ1[] = {2, 2, 2, 2, 1, 1, 1, 1};
constexpr int kQ2[] = {2, 1, 2, 1, 1, 2, 1, 2};
constexpr int kQ6[] = {2, 4, 2, 4, 1, 3, 1, 3, 4, 2, 4, 2, 3, 1, 3, 1};
constexpr int kQ7[] = {2, 1, 4, 1, 3, 2, 1, 2, 4, 3, 2, 3, 1, 4, 3, 4};
constexpr int kQ9[] = {2, 3, 4, 3, 3, 4, 1, 4, 4, 1, 2, 1, 1, 2, 3, 2};
constexpr int kQ13[] = {3, 2, 3, 2, 1, 3, 1, 3, 2, 1, 2, 1};

constexpr VariantTable kQuadTables[] = {
    {1, 2, 4, kQ1}, {5, 2, 4, kQ1},  {2, 2, 4, kQ2}, {3, 2, 4, kQ2}, {4, 2, 4, kQ2},   {6, 4, 4, kQ6},
    {8, 4, 4, kQ6}, {10, 4, 4, kQ6}, {7, 4, 4, kQ7}, {9, 4, 4, kQ9}, {13, 3, 4, kQ13},
};
// edge is numbered 1 to 4, and 0 means no variant applies.
int QuadVariant(int variant, int edge, int group, std::span<const int, 4> ops) {
  const int a = ops[0], b = ops[1], c = ops[2];
  int e = edge;
  const VariantTable* table = FindTable(kQuadTables, group);
  if (e < 1 || e > 4) return 0;
  if (PairedEdges(group, a, b, c)) {
    // H H H H: every crossing turns the copy; otherwise links 0 and 2 (odd edge numbers) flip
    // bit 0 of the copy's number less one and links 1 and 3 bit 1
    if (variant < 1 || variant > (group == 2 ? 2 : 4)) return 0;
    if (group == 2) return 3 - variant;
    // In group 2 the copies 1 and 2 swap. Otherwise, for example, copy 3 across an odd edge gives
    // ((2^1)+1) = 4, and across an even edge ((2^2)+1) = 1.
    return ((variant - 1) ^ (e % 2 == 1 ? 1 : 2)) + 1;
  }
  switch (group) {
    case 2:
      // This shifts the edge number back by one, taking 1, 2, 3, 4 to 4, 1, 2, 3, so the table can
      // be read with the half-turn on a different edge.
      if (a == 2) e = (e + 2) % 4 + 1;
      break;
    case 3:
      if (a == 5) e = (e + 2) % 4 + 1;
      break;
    case 4:
      if (a == 6) e = (e + 2) % 4 + 1;
      break;
    case 7:
      // This shifts the edge forward, taking 1, 2, 3, 4 to 2, 3, 4, 1.
      if (a != 1) e = e % 4 + 1;
      break;
    case 9:
      if (a == 2) e = (e + 2) % 4 + 1;
      // The three shifts add up: a, b and c equal to 2 together turn e by two places back, then
      // one forward.
      if (b == 2) e = (e + 1) % 4 + 1;
      if (c == 2) e = e % 4 + 1;
      break;
    default: break;
  }
  return TableVariant(table, variant, e);
}

// ---------------------------------------------------------------- motif plans and outline

using namespace plan;

constexpr Step kP1[] = {W(2, kA, kB, kC, 1)};
constexpr Step kLR[] = {LR(2, 1)};
constexpr Step kTB[] = {TB(2, 1)};
constexpr Step kG6[] = {LR(2, 1), R(3, pi, kA, kB, kC, 3), TB(4, 2)};
constexpr Step kG7MirrorA[] = {R(2, pi, kA, kB, kC, 1), LR(3, 3), TB(4, 2)};
constexpr Step kG7MirrorC[] = {TB(2, 1), LR(3, 3), R(4, pi, kA, kB, kC, 2)};
constexpr Step kG7MirrorB[] = {LR(2, 1), TB(3, 3), R(4, pi, kA, kB, kC, 2)};
constexpr Step kG7[] = {R(2, pi, kA, kB, kC, 1), TB(3, 3), LR(4, 2)};
constexpr Step kG8[] = {TB(2, 1), R(3, pi, kA, kB, kC, 3), LR(4, 2)};
constexpr Step kG9HalfTurnA[] = {R(2, pi, kA, kB, kC, 1), LR(3, 2), TB(4, 3)};
constexpr Step kG9[] = {LR(2, 1), TB(3, 2), R(4, pi, kA, kB, kC, 3)};
constexpr Step kG10[] = {R(2, pi / 2, kA, kB, kC, 1), R(3, pi, kA, kB, kC, 3), R(4, 3 * pi / 2, kA, kB, kC, 2)};
constexpr Step kG13[] = {R(2, 2 * pi / 3, kA, kB, kC, 1), R(3, 4 * pi / 3, kA, kB, kC, 2)};

constexpr Case kOnlyP1[] = {{nullptr, kP1}};
// Each Case pairs a test on the edge codes with its steps, and the last Case has no test. Code 1
// is T, 2 is H and 5 is M, following the order of kRows.
constexpr Case kG3[] = {{[](const Ops& o) { return o[0] == 1; }, kLR}, {nullptr, kTB}};
constexpr Case kG4[] = {{[](const Ops& o) { return o[0] == 1; }, kTB}, {nullptr, kLR}};
constexpr Case kG5[] = {{[](const Ops& o) { return o[0] == 5; }, kTB}, {nullptr, kLR}};
constexpr Case kOnlyG6[] = {{nullptr, kG6}};
// The mirror is tested on edge 0 first, then on edge 2, then on edge 1.
constexpr Case kG7Cases[] = {{[](const Ops& o) { return o[0] == 5; }, kG7MirrorA},
                             {[](const Ops& o) { return o[2] == 5; }, kG7MirrorC},
                             {[](const Ops& o) { return o[1] == 5; }, kG7MirrorB},
                             {nullptr, kG7}};
constexpr Case kOnlyG8[] = {{nullptr, kG8}};
constexpr Case kG9Cases[] = {{[](const Ops& o) { return o[0] == 2 || (o[2] == 2 && o[1] != 2); }, kG9HalfTurnA},
                             {nullptr, kG9}};
constexpr Case kOnlyG10[] = {{nullptr, kG10}};
constexpr Case kOnlyG13[] = {{nullptr, kG13}};

const GroupPlan kPlans[] = {
    {1, kOnlyP1},  {2, kOnlyHalfTurn}, {3, kG3},      {4, kG4},       {5, kG5},       {6, kOnlyG6},
    {7, kG7Cases}, {8, kOnlyG8},       {9, kG9Cases}, {10, kOnlyG10}, {13, kOnlyG13},
};

int Vertices(const DPoint* P, DPoint v[6]) {
  for (int j = 0; j < 4; ++j) v[j] = P[j];
  return 4;
}
// Consecutive entries share an edge, because pt[3] is opposite pt[0].
constexpr int kOutline[] = {3, 2, 0, 1};

void MotifArea(const DPoint* P, DPoint area[4]) {
  for (int j = 0; j < 4; ++j) area[j] = P[j];
}

// The copy is the whole warped motif.
void WarpCopy(const CopyWarp& f) {
  // A pixel is kept only when its source coordinates fall inside the w by h motif.
  WarpPixels(f, [&f](double, double, int sx, int sy) { return sx >= 0 && sx <= f.w - 1 && sy >= 0 && sy <= f.h - 1; });
}

const LatticeRules kRules{FillQuads, QuadVariant, kPlans, WarpCopy, Vertices, kOutline, MotifArea};

}  // namespace

const LatticeKind& QuadKind() {
  // The combinations are built once, on the first call, and shared by every later caller.
  static const std::vector<TickSet> combinations = makeCombinations();
  static const LatticeKind kind{kQuad, kLayout, combinations, kGroups, 4, nullptr, kRules};
  return kind;
}

}  // namespace kalmetra
