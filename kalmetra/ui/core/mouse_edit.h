#pragma once
// The geometry of dragging a cell vertex: handles, the five edit modes per lattice and the tests a
// moved cell must pass. Toolkit-free; the view feeds it mouse points and applies the result.
#include <array>
#include <optional>

#include "kalmetra/ui/core/symmetry.h"

namespace kalmetra {

// Pixel of a double point for the inside tests: truncation of v + 4/9 toward zero.
paint::Point roundToPoint(paint::PointD p);
bool insideRect(const paint::Rect& r, paint::PointD p);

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

struct DragInput {
  LatticeType type = kQuad;
  int mode = 0;                  // 0 free move, 1 zoom, 2 and 3 skew, 4 rotation
  int handle = 1;                // 1-based
  int group = 1;                 // the grid's group code
  int appliedGroup = 1;          // and the one applied last
  std::array<int, 4> edgeOps{};  // the grid's (none: every triangle fits)
  Cell start{};                  // the grabbed cell at the button-down
  paint::PointD m{};             // the point the grabbed vertex goes to (point - grab offset)
  paint::PointD point{};         // the mouse point itself (for the rotation angle)
  double startAngle = 0;
  paint::Rect draw{};  // the grid's drawing rectangle
};

// The transformed cell when the move passes the lattice's shape test and its inside tests (on the
// triangle lattice the cell must also be able to belong to its lattice, for either group code);
// nullopt when it is rejected. On the triangle lattice P3 of the result is P3 of start.
std::optional<Cell> dragCell(const DragInput& in);

}  // namespace kalmetra
