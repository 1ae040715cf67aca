// The hexagon lattice in the editor: its command and defaults, its panel's rules, its mode buttons,
// its vertex drags (six handles, two of them the derived corners) and its panel picture.
#include <cmath>

#include "kalmetra/ui/core/lattice_editing.h"
#include "kalmetra/ui/core/mouse_edit.h"
#include "kalmetra/ui/core/state.h"

namespace kalmetra {
namespace {

using namespace editing;

// The rules run in order and a later match wins. All three R3 ticks give 22 and all three T ticks
// give 23. A T on one edge with an H on another gives 24, overriding both: T on a, b and c plus H
// on a ends at 24. With no match, the previous group stays.
int classifyHexagon(const Ticks& t, int group) {
  using enum Op;
  if (t.all({{R3, a}, {R3, b}, {R3, c}})) group = 22;
  if (t.all({{T, a}, {T, b}, {T, c}})) group = 23;
  for (int e = 0; e < 3; ++e)
    for (int f = 0; f < 3; ++f)
      if (e != f && t.has(T, e) && t.has(H, f)) group = 24;
  return group;
}

// Group 22 keeps P1 and P2 and rebuilds P0 and P3 by turning the edge P1P2 by -60 and 60 degrees
// at its two ends. Groups 23 and 24 copy the model. Any other group only gets the non-negative
// shift.
void reshapeHexagon(int group, const Cell& p, Cell& w) {
  if (group == 22) {
    w[1] = p[1], w[2] = p[2];
    w[0] = p[1] - rotateDegrees(p[2] - p[1], -60);
    w[3] = p[2] - rotateDegrees(p[1] - p[2], 60);
  } else if (group == 23 || group == 24) {
    w = p;
  }
  shiftNonNegative(w, 4);
}

// Group 22 offers only zoom and rotation and moves a current free move to zoom; 23 and 24 add free
// move; neither sets the layout flag.
std::optional<ModeButtons> modes(int group) {
  if (group == 22) return ModeButtons{kZoomRotate, std::nullopt, true};
  if (group == 23 || group == 24) return ModeButtons{kMoveZoomRotate, std::nullopt, false};
  return std::nullopt;
}

P centre(const Cell& p) { return 0.5 * (p[0] + p[3]); }

// The derived corners make opposite edges equal and parallel: Q4 - P3 equals P0 - P1, and Q5 - P0
// equals P3 - P2.
std::array<P, 6> hexagonVertices(const Cell& w) {
  return {w[0], w[1], w[2], w[3], w[3] - w[1] + w[0], w[0] + w[3] - w[2]};
}

// The three free edges must exceed 20 pixels and the diagonal P0P3 must exceed 30.
bool hexagonShape(const Cell& w) {
  return length(w[1] - w[0]) > 20 && length(w[2] - w[1]) > 20 && length(w[3] - w[2]) > 20 && length(w[3] - w[0]) > 30;
}

bool allSixInside(const paint::Rect& r, const Cell& w) {
  for (P v : hexagonVertices(w))
    if (!insideRect(r, v)) return false;
  return true;
}

// Handles 1 to 6 are P0..P3, Q4 and Q5. Skew modes 2 and 3 leave the cell as it was, so only the
// final shape test applies to them.
std::optional<Cell> dragHexagon(const DragInput& in) {
  const Cell& p = in.start;
  const int h = in.handle;
  if (h < 1 || h > 6) return std::nullopt;
  const P c = cellCentre(kHexagon, p);
  Cell w = p;
  switch (in.mode) {
    case 0: {
      // Free move mirrors through the centre: with c = (80, 35) and m = (30, 40), the opposite
      // point is (130, 30). Dragging Q4 (handle 5) therefore sets P1 as its mirror.
      const P opp = 2.0 * c - in.m;
      switch (h) {
        case 1: w[0] = in.m, w[3] = opp; break;
        case 2: w[1] = in.m; break;
        case 3: w[2] = in.m; break;
        case 4: w[3] = in.m, w[0] = opp; break;
        case 5: w[1] = opp; break;
        case 6: w[2] = opp; break;
      }
      const auto v = hexagonVertices(w);
      const int g = h - 1;
      // Only the dragged corner and its two neighbours can have changed their turn, so only those
      // three get the cross-product test.
      for (int j : {g - 1, g, g + 1}) {
        const int k = (j + 6) % 6;
        const P next = v[std::size_t((k + 1) % 6)], prev = v[std::size_t((k + 5) % 6)];
        if (cross(next - v[std::size_t(k)], prev - v[std::size_t(k)]) < 0) return std::nullopt;
      }
      // Only the grabbed vertex and its opposite moved; the other corners depend on P0 + P3, which
      // stays 2c.
      if (!allInside(in.draw, {v[std::size_t(g)], v[std::size_t((g + 3) % 6)]})) return std::nullopt;
      break;
    }
    case 1: {
      const double base = length(handleVertex(kHexagon, p, h) - c);
      if (base == 0) return std::nullopt;
      // The scale is the cursor's distance over the grabbed vertex's: 75 against 50 gives 1.5
      // about c.
      const double s = length(in.m - c) / base;
      for (std::size_t k = 0; k < 4; ++k) w[k] = c + s * (p[k] - c);
      if (!allSixInside(in.draw, w)) return std::nullopt;
      break;
    }
    case 2:
    case 3: break;
    case 4: {
      // Turns by the change of the cursor angle since the button-down.
      const double t = cursorAngle(in.point, c) - in.startAngle;
      for (std::size_t k = 0; k < 4; ++k) w[k] = c + rotate(p[k] - c, t);
      if (!allSixInside(in.draw, w)) return std::nullopt;
      break;
    }
    default: return std::nullopt;
  }
  if (!hexagonShape(w)) return std::nullopt;
  return w;
}

P vertex(const Cell& p, int handle) {
  // Handles 5 and 6 are the derived corners, taken from the six-vertex list.
  if (handle >= 5) return hexagonVertices(p)[std::size_t(handle - 1)];
  return p[std::size_t(handle - 1)];
}

// The same six vertices as hexagonVertices, in drawing order.
std::vector<P> outline(const Cell& w) {
  return {w[0],
          w[1],
          w[2],
          w[3],
          {w[3].x - w[1].x + w[0].x, w[3].y - w[1].y + w[0].y},
          {w[3].x - w[2].x + w[0].x, w[3].y - w[2].y + w[0].y}};
}

// Letters on the three free edges P0P1, P1P2 and P2P3.
constexpr PictureLabel kLabels[] = {{"a", 0, 1}, {"b", 1, 2}, {"c", 2, 3}};

}  // namespace

const LatticeEditing& HexagonEditing() {
  // Built on first use and returned by reference, so every caller shares one row.
  static const LatticeEditing e{
      {kHexagon, kCmdHexagonLattice, 7, 3, 23, Cell{{{20, 30}, {50, 10}, {110, 10}, {140, 60}}}, false,
       toolstate::kHexagonBit, 0x7E7},
      {},
      [](const Ticks& t, int, int group) { return classifyHexagon(t, group); },
      [](int group, TickSet, const Cell& model, Cell& work) { reshapeHexagon(group, model, work); },
      modes,
      [](LatticeSettings& g, const Cell& work) { takePoints(g, work, 4); },
      centre,
      6,
      vertex,
      dragHexagon,
      outline,
      kLabels};
  return e;
}

}  // namespace kalmetra
