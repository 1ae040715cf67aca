#pragma once
// The lattice a pattern is built on: its type, the model cell and the ticked operations that the
// grid keeps and the editor changes as one piece.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kalmetra/lattice_types.h"
#include "paint/types.h"

namespace kalmetra {

// Lattice type codes as documents store them.
enum LatticeType : int {
  kNoLattice = 0,
#define KALMETRA_TYPE_CODE(Name, code, ...) k##Name = code,
  KALMETRA_LATTICE_TYPES(KALMETRA_TYPE_CODE)
#undef KALMETRA_TYPE_CODE
};

// A set of ticked check boxes of a symmetry panel, one bit per box (bit = row * edges + edge).
using TickSet = std::uint32_t;

// P0..P3 of a cell (a triangle uses P0..P2; its P3 is P1 + P2 - P0 once copies are built).
using Cell = std::array<paint::PointD, 4>;

// Everything a lattice command decides for the grid.
struct LatticeSettings {
  LatticeType type = kNoLattice;
  Cell cell{};  // the model cell
  std::array<int, 4> edgeOps{1, 1, 1, 1};
  TickSet enableMask = 15;  // the boxes ticked when the lattice was applied
  int group = 1;
  int appliedGroup = 1;
  bool altQuadLayout = false;
  bool dirty = false;  // the motif copies must be rebuilt before the next drawing
  bool operator==(const LatticeSettings&) const = default;
};

// Edge operations, named by their row label.
enum class Op { T, H, R3, R4, M, G };

// One panel's layout: its rows top to bottom and the number of edge columns. A box's bit in a tick
// set (and in the grid's enable mask) is row * edges + edge.
struct PanelLayout {
  LatticeType type;
  std::span<const Op> rows;
  int edges;
  int boxes() const { return int(rows.size()) * edges; }
  int fullCount() const { return edges; }
  int bit(Op op, int edge) const;  // -1 when the panel has no such row
  Op opOfBit(int bit) const { return rows[std::size_t(bit / edges)]; }
  int edgeOfBit(int bit) const { return bit % edges; }
};

// The engine's own rules of a lattice type (builder, neighbour rule, motif plans, outline), kept
// with the type's row in the type's file.
struct LatticeRules;

// One lattice type: a row of latticeKinds(), which lists over the types iterate. A type's row and
// its rules are defined in one file of the engine's (see lattice_types.h).
struct LatticeKind {
  LatticeType type;
  const PanelLayout& layout;
  const std::vector<TickSet>& combinations;  // what its panel may be ticked into
  std::span<const int> groups;               // the group codes its panel gives
  int cellPoints;                            // the model cell's points it uses: P0..P(n-1)
  // Whether a cell can be drawn with the edge operations and group (see triangleCellFits); null:
  // every cell can.
  bool (*cellFits)(const std::array<int, 4>& edgeOps, int group, const Cell& cell);
  const LatticeRules& rules;
};

std::span<const LatticeKind> latticeKinds();
// The row of a stored type code; null for a code no lattice has.
const LatticeKind* latticeKind(int type);
// The lattice whose panel gives the group code; kNoLattice for none.
LatticeType latticeOfGroup(int group);

// The quadrilateral's layout for codes no lattice has.
const PanelLayout& panelLayout(LatticeType type);

// The combinations a panel may be ticked into: each gives every edge one operation.
const std::vector<TickSet>& allowedCombinations(LatticeType type);

int countTicks(TickSet s);

// Whether the panel of type t can be ticked into s: s lies inside one of its combinations.
bool panelCanTick(LatticeType t, TickSet s);

// Why a document's ticks s are none the panel of type t can be ticked into, as the refusal says it;
// null when panelCanTick(t, s).
const char* tickFault(LatticeType t, TickSet s);

// Whether P0..P2 of `cell` can be the model cell of a triangle lattice with edge operations
// edgeOps[0..2] (a, b, c; 0 or an unknown code places no neighbour) and group code `group`. Every
// operation but the half-turn places its neighbour as the mirror image in the edge, so round each
// corner the cells must close up without overlapping, else they fill the area densely; the rotation
// groups also need their own shape (right or 120-degree isosceles, right-angled between two
// mirrors, the three mirror triangles). Operations short of a combination fit a cell that fits one
// of their completions. Angles and lengths are compared within a millionth.
bool triangleCellFits(const std::array<int, 4>& edgeOps, int group, const Cell& cell);

// The edge operation of each edge column: the 1-based row of its ticked box, 0 for none (a column
// with more than one tick gets the sum of their rows).
std::array<int, 4> edgeOperations(LatticeType type, TickSet ticks);

}  // namespace kalmetra
