#pragma once
// The geometry of dragging a cell vertex: handles, the five edit modes per lattice and the tests a
// moved cell must pass. Toolkit-free; the view feeds it mouse points and applies the result.
#include <array>
#include <optional>

#include "kalmetra/ui/core/lattice_editing.h"
#include "kalmetra/ui/core/symmetry.h"

namespace kalmetra {

// Cursor angle of p about the centre c, in (-3pi/2, pi/2].
double cursorAngle(paint::PointD p, paint::PointD c);

paint::PointD cellCentre(LatticeType t, const Cell& p);

// Vertex k (0-based) of the handle order: P0..P3, then on the hexagon Q4 and Q5.
paint::PointD handleVertex(LatticeType t, const Cell& p, int handle);
int handleCount(LatticeType t);

// The first handle within 3 pixels of the click in x and y, 1-based; 0 when none.
int findHandle(LatticeType t, paint::Point click, const Cell& p);

// The grab offset for a handle: click - vertex, each component truncated toward zero.
paint::Point grabOffset(paint::Point click, paint::PointD vertex);

// The transformed cell when the move passes the lattice's shape test and its inside tests (on the
// triangle lattice the cell must also be able to belong to its lattice, for either group code);
// nullopt when it is rejected. On the triangle lattice P3 of the result is P3 of start.
std::optional<Cell> dragCell(const DragInput& in);

}  // namespace kalmetra
