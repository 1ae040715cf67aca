/*
 * Dispatches the drag geometry to each lattice type's row. A type without a row falls back to the
 * midpoint of P1 and P2 as centre, the plain points as handles, a count of zero and a refused
 * drag. Also holds the rotation's cursor angle, handle picking and the grab offset.
 */
#include "kalmetra/ui/core/mouse_edit.h"

#include "kalmetra/ui/core/lattice_editing.h"

#include <array>
#include <cmath>
#include <vector>

namespace kalmetra {
namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

double cursorAngle(paint::PointD p, paint::PointD c) {
  // Off the vertical, it is the slope's angle, moved down by pi left of c. On the vertical, a
  // smaller or equal y gives -pi/2.
  if (p.x != c.x) {
    double a = -std::atan((c.y - p.y) / (p.x - c.x));
    if (p.x < c.x) a -= kPi;
    return a;
  }
  return p.y <= c.y ? -kPi / 2 : -3 * kPi / 2;
}

paint::PointD cellCentre(LatticeType t, const Cell& p) {
  const LatticeEditing* e = latticeEditing(t);
  return e ? e->centre(p) : 0.5 * (p[1] + p[2]);
}

int handleCount(LatticeType t) {
  const LatticeEditing* e = latticeEditing(t);
  return e ? e->handles : 0;
}

paint::PointD handleVertex(LatticeType t, const Cell& p, int handle) {
  const LatticeEditing* e = latticeEditing(t);
  return e ? e->handleVertex(p, handle) : p[std::size_t(handle - 1)];
}

int findHandle(LatticeType t, paint::Point click, const Cell& p) {
  for (int h = 1; h <= handleCount(t); ++h) {
    const paint::PointD v = handleVertex(t, p, h);
    if (std::fabs(click.x - v.x) <= 3 && std::fabs(click.y - v.y) <= 3) return h;
  }
  return 0;
}

paint::Point grabOffset(paint::Point click, paint::PointD v) {
  return {int(std::trunc(click.x - v.x)), int(std::trunc(click.y - v.y))};
}

std::optional<Cell> dragCell(const DragInput& in) {
  const LatticeEditing* e = latticeEditing(in.type);
  return e ? e->drag(in) : std::nullopt;
}

}  // namespace kalmetra
