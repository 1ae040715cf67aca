#pragma once
// The engine's rules of one lattice type, which its own file defines beside its row of the lattice
// table: its builder, neighbour rule, motif plans, cell outline and the copies' clip. The shared
// pieces the type files are written with are here too. It knows cells, not the grid that holds them.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <span>

#include "kalmetra/cells.h"
#include "kalmetra/lattice.h"
#include "paint/bitmap.h"
#include "paint/types.h"

namespace kalmetra {

// ---------------------------------------------------------------- motif plans

namespace plan {

// The plan of one group as data. A step fills one slot: the motif warped onto three of the cell's
// points (A, B, C and their mirror images A1, B1, C1 in the opposite edges), turned or flipped first.
enum class Make : std::uint8_t { Warp, Turn, FlipLR, FlipTB };
enum Pt : std::uint8_t { kA, kB, kC, kA1, kB1, kC1 };

struct Step {
  std::int8_t slot;
  Make make;
  double angle;  // Turn only, before the sense of the cell is applied
  Pt p, q, r;
  std::int8_t colour;
};
using Steps = std::span<const Step>;

inline constexpr double pi = std::numbers::pi;
constexpr Step W(int slot, Pt p, Pt q, Pt r, int colour) {
  return {std::int8_t(slot), Make::Warp, 0, p, q, r, std::int8_t(colour)};
}
constexpr Step R(int slot, double angle, Pt p, Pt q, Pt r, int colour) {
  return {std::int8_t(slot), Make::Turn, angle, p, q, r, std::int8_t(colour)};
}
constexpr Step LR(int slot, int colour) {
  return {std::int8_t(slot), Make::FlipLR, 0, kA, kB, kC, std::int8_t(colour)};
}
constexpr Step TB(int slot, int colour) {
  return {std::int8_t(slot), Make::FlipTB, 0, kA, kB, kC, std::int8_t(colour)};
}

// Edge operations of columns a, b, c as a step list chooses by them.
using Ops = std::array<int, 3>;
using When = bool (*)(const Ops&);

// A group's steps: the first case whose condition holds (none: always), then, for each column a,
// b, c whose operation is `columnOp`, that column's steps, a later column overwriting an earlier.
struct Case {
  When when;
  Steps steps;
};
struct GroupPlan {
  int group;
  std::span<const Case> cases;
  int columnOp = 0;
  std::array<Steps, 3> byColumn{};
};

inline constexpr Step kHalfTurn[] = {R(2, pi, kA, kB, kC, 1)};
inline constexpr Case kOnlyHalfTurn[] = {{nullptr, kHalfTurn}};

}  // namespace plan

// ---------------------------------------------------------------- neighbour rule

struct VariantTable {
  int group;
  int rows;         // variants 1..rows
  int edges;        // columns
  const int* next;  // rows x edges
};

inline const VariantTable* FindTable(std::span<const VariantTable> tables, int group) {
  for (const auto& t : tables)
    if (t.group == group) return &t;
  return nullptr;
}

// The table's entry for a variant and a 1-based edge; 0 outside it.
inline int TableVariant(const VariantTable* table, int variant, int e) {
  if (!table || variant < 1 || variant > table->rows || e < 1 || e > table->edges) return 0;
  return table->next[(variant - 1) * table->edges + (e - 1)];
}

// ---------------------------------------------------------------- cutting out the copies

// Truncation toward zero, pinned to +-1e9 (NaN to 0) so the conversion is always defined; pinned
// values lie outside every copy and fail the callers' range tests.
inline int Pinned(double v) {
  if (v != v) return 0;
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  return int(v);
}

// One copy's warp, ready for its pixel loop (WarpPixels, copy_warp.h), which each type runs with
// its own cut.
struct CopyWarp {
  const paint::Bitmap* src;  // the motif, 32-bit
  paint::Bitmap* dst;        // the copy, filled with the transparent colour
  const DPoint* ref;         // the model cell's P0..P3
  DPoint a, b;               // one motif pixel along its rows and down its columns
  double inv;                // 1 / cross(a, b)
  double cw, ch;             // the copy's size before truncation
  double offX, offY;         // the copy's pixel of the warp's origin
  int x0, x1, y0, y1;        // the warp's pixels the loop visits
  int w, h;                  // the motif's size as warped (a single row or column doubled)
  int colour;                // colour permutation index
};

// ---------------------------------------------------------------- a lattice type's rules

// What a builder fills from: the area to cover, the edge operations, the quadrilateral's layout and
// the neighbour rule that numbers the cells' copies.
struct FillInput {
  paint::Rect area;
  std::span<const int, 4> ops;
  bool altQuadLayout;
  int (*neighbourVariant)(int variant, int edge, int group, std::span<const int, 4> ops);
};

struct LatticeRules {
  // Fills the drawing area from the model cell (the list is begun with the model alone).
  void (*fill)(CCellList& cells, CGridCell& model, const FillInput& in, int group);
  // The variant of the neighbour across `edge` (1-based) of a cell showing `variant`; 0 outside
  // the rule.
  int (*neighbourVariant)(int variant, int edge, int group, std::span<const int, 4> ops);
  std::span<const plan::GroupPlan> plans;  // the motif plans of its groups
  // Fills a copy with the warped motif, cut to the type's shape.
  void (*warpCopy)(const CopyWarp& warp);
  // A cell's corners in its own numbering (their count), and the order its outline joins them.
  int (*vertices)(const DPoint* P, DPoint v[6]);
  std::span<const int> outline;
  // The parallelogram A, B, C, B + C - A that a cell's copy fills.
  void (*motifArea)(const DPoint* P, DPoint area[4]);
};

// The rules of a type; the quadrilateral's for a code no lattice has.
const LatticeRules& latticeRules(int type);

// A combination written as one operation per edge, a to d.
TickSet combo(const PanelLayout& l, std::initializer_list<Op> ops);

}  // namespace kalmetra
