// The quadrilateral lattice in the editor: its command and defaults, its panel's rules, its mode
// buttons and layouts, its vertex drags and its panel picture.
#include <cmath>

#include "kalmetra/ui/core/lattice_editing.h"
#include "kalmetra/ui/core/mouse_edit.h"
#include "kalmetra/ui/core/state.h"

namespace kalmetra {
namespace {

using namespace editing;

// Applies the rules in order, so a later match replaces the group an earlier one set, and with no
// match the incoming group stays. Each Set lists (operation, edge) ticks that must all be present,
// and `any` is true when at least one Set is fully ticked. Example: H on a with M on b, c and d
// matches only the cmm sets, so the result is 9, "cmm" in groupName.
int classifyQuad(const Ticks& t, int group) {
  using enum Op;
  using Set = std::initializer_list<std::pair<Op, int>>;
  auto any = [&](std::initializer_list<Set> sets) {
    return std::any_of(sets.begin(), sets.end(), [&](const Set& s) { return t.all(s); });
  };
  // A half-turn on one edge with mirrors on the other three, taken for each of the four edges.
  const std::initializer_list<Set> cmm = {{{H, a}, {M, b}, {M, c}, {M, d}},
                                          {{H, b}, {M, a}, {M, c}, {M, d}},
                                          {{H, c}, {M, a}, {M, b}, {M, d}},
                                          {{H, d}, {M, a}, {M, b}, {M, c}}};
  // Translations on all four edges give 1, "p1".
  if (any({{{T, a}, {T, b}, {T, c}, {T, d}}})) group = 1;
  // half-turns on all four edges generate p2, half-turns on two opposite edges with mirrors on the
  // other two pmg, with glides pgg
  if (any({{{T, b}, {T, d}, {H, a}, {H, c}}, {{T, a}, {T, c}, {H, b}, {H, d}}, {{H, a}, {H, b}, {H, c}, {H, d}}}))
    group = 2;
  // Group 7 is "pmg": a half-turn and a mirror on two opposite edges with translations on the
  // other two, or half-turns on one opposite pair with mirrors on the other.
  if (any({{{T, b}, {T, d}, {H, a}, {M, c}},
           {{T, b}, {T, d}, {H, c}, {M, a}},
           {{T, a}, {T, c}, {H, b}, {M, d}},
           {{T, a}, {T, c}, {H, d}, {M, b}},
           {{H, a}, {H, c}, {M, b}, {M, d}},
           {{H, b}, {H, d}, {M, a}, {M, c}}}))
    group = 7;
  // This first cmm check lets cmm replace p2 and pmg. The rules for groups 3 to 8 below can still
  // replace it until the check is repeated.
  if (any(cmm)) group = 9;
  if (any({{{T, a}, {T, c}, {M, b}, {M, d}}, {{T, b}, {T, d}, {M, a}, {M, c}}})) group = 3;
  if (any({{{T, a}, {T, c}, {G, b}, {G, d}}, {{T, b}, {T, d}, {G, a}, {G, c}}})) group = 4;
  if (any({{{G, a}, {G, c}, {M, b}, {M, d}}, {{G, b}, {G, d}, {M, a}, {M, c}}})) group = 5;
  if (any({{{M, a}, {M, b}, {M, c}, {M, d}}, {{M, a}, {M, c}, {R4, b}, {R4, d}}, {{M, b}, {M, d}, {R4, a}, {R4, c}}}))
    group = 6;
  if (any({{{G, a}, {G, b}, {G, c}, {G, d}}, {{H, a}, {H, c}, {G, b}, {G, d}}, {{H, b}, {H, d}, {G, a}, {G, c}}}))
    group = 8;
  // Repeated so that a cmm match outranks every rule above it; only p4 (10) and p3 (13) can still
  // replace it.
  if (any(cmm)) group = 9;
  if (any({{{R4, a}, {R4, b}, {R4, c}, {R4, d}},
           {{G, a}, {G, c}, {R4, b}, {R4, d}},
           {{G, b}, {G, d}, {R4, a}, {R4, c}}}))
    group = 10;
  // Last rule, so three-fold turns on all four edges give p3 whatever else matched.
  if (any({{{R3, a}, {R3, b}, {R3, c}, {R3, d}}})) group = 13;
  return group;
}

// Groups 3 to 9 become an axis-aligned rectangle from P0, P1's x and P2's y. With the default cell
// {(10,10),(70,20),(20,70),(80,80)} this gives {(10,10),(70,10),(10,70),(70,70)}. Group 10 becomes
// a square of side P1.x − P0.x, here 60. Any other code leaves w untouched.
void reshapeQuad(int group, const Cell& p, Cell& w) {
  if (group >= 3 && group <= 9) {
    w = {p[0], {p[1].x, p[0].y}, {p[0].x, p[2].y}, {p[1].x, p[2].y}};
  } else if (group == 10) {
    const double s = p[1].x - p[0].x;
    w = {p[0], {p[1].x, p[0].y}, {p[0].x, p[0].y + s}, {p[1].x, p[0].y + s}};
  } else if (group == 13) {
    const paint::PointD side = p[1] - p[0];
    const paint::PointD up = p[0] + rotateDegrees(side, 120), down = p[0] + rotateDegrees(side, -120);
    // With P1 straight above or below P0 both candidates lie level; the +120° one is kept.
    const paint::PointD w2 = down.y > up.y ? down : up;
    w = {p[0], p[1], w2, w2 + side};
  }
}

// p1 and p2 get every mode and groups 3 to 10 only zoom and rotate. p3 gets the same modes as 3 to
// 10 but with the second flag set. Any other code gives nullopt, which modeButtons passes on
// unchanged.
std::optional<ModeButtons> modes(int group) {
  if (group == 1 || group == 2) return ModeButtons{kAllModes, false, false};
  if (group >= 3 && group <= 10) return ModeButtons{kZoomRotate, false, true};
  if (group == 13) return ModeButtons{kZoomRotate, true, true};
  return std::nullopt;
}

// Translations and half-turns keep the model cell; the other groups take the working cell's shape,
// the p3 group in the other layout.
void takeWork(LatticeSettings& g, const Cell& work) {
  const int group = g.group;
  // Any other group code leaves the settings untouched, both the layout flag and the points.
  if (group == 1 || group == 2) {
    g.altQuadLayout = false;
  } else if (group >= 3 && group <= 10) {
    g.altQuadLayout = false;
    takePoints(g, work, 4);
  } else if (group == 13) {
    g.altQuadLayout = true;
    takePoints(g, work, 4);
  }
}

// The midpoint of P1 and P2 is the midpoint of one diagonal of the P0, P1, P3, P2 parallelogram,
// so it is the cell's centre.
P centre(const Cell& p) { return 0.5 * (p[1] + p[2]); }
// Handles are numbered 1 to 4 for P0 to P3.
P vertex(const Cell& p, int handle) { return p[std::size_t(handle - 1)]; }

// Parallelogram P0, P1, P3, P2: neighbours and opposite corner of each corner.
constexpr int kQuadNeighbours[4][2] = {{1, 2}, {0, 3}, {0, 3}, {1, 2}};
// The corner across the diagonal: P0 with P3 and P1 with P2.
constexpr int kQuadOpposite[4] = {3, 2, 1, 0};

// Rejects a cell whose P0→P1, P0→P2 cross product is zero or negative, which means it is flipped
// or flat. It also rejects one whose parallelogram area, the cross product at P2, is 500 or less
// in magnitude. The default cell gives 3500 at both.
bool quadShape(const Cell& w) {
  if (cross(w[1] - w[0], w[2] - w[0]) <= 0) return false;
  return std::fabs(cross(w[0] - w[2], w[3] - w[2])) > 500;
}

// The dragged corner follows the cursor. Neighbour n slides along the line through the opposite
// corner o and n, to where the line through the cursor parallel to the old g→n side meets it. The
// other neighbour r is set to m + o − nNew so the cell stays a parallelogram. For a vertical g–n
// side, n becomes the other neighbour. Example: P0 of the default cell dragged to (0,0) puts P2
// near (11.43, 68.57) and P1 near (68.57, 11.43).
std::optional<Cell> quadZoomSides(const DragInput& in) {
  const Cell& p = in.start;
  const int g = in.handle - 1;
  const int o = kQuadOpposite[g];
  constexpr int kAlongSide[4] = {2, 3, 0, 1};
  int n = kAlongSide[g];
  const int first = kQuadNeighbours[g][0], second = kQuadNeighbours[g][1];
  if (p[std::size_t(g)].x == p[std::size_t(n)].x) n = n == first ? second : first;
  const int r = n == first ? second : first;
  const P dir = p[std::size_t(n)] - p[std::size_t(g)];
  const P along = p[std::size_t(n)] - p[std::size_t(o)];
  const double den = cross(dir, along);
  // Parallel lines never meet. The division below uses cross(along, dir), which is −den and so
  // also non-zero.
  if (den == 0) return std::nullopt;
  // m + t * dir meets o + s * along
  const double s = cross(in.m - p[std::size_t(o)], dir) / cross(along, dir);
  const P nNew = p[std::size_t(o)] + s * along;
  Cell w = p;
  w[std::size_t(g)] = in.m;
  w[std::size_t(n)] = nNew;
  w[std::size_t(r)] = in.m + p[std::size_t(o)] - nNew;
  return w;
}

// Builds a square about the current centre c. The dragged corner is at the cursor, the opposite
// corner at c minus the truncated offset, and the other two at c plus the offset turned ±90°.
// Handles 1 and 2 turn the raw offset and handles 3 and 4 the truncated one. The drag fails if any
// corner leaves the drawing area.
std::optional<Cell> quadZoomSquare(const DragInput& in) {
  const Cell& p = in.start;
  const P c = cellCentre(kQuad, p);
  const P d = in.m - c, di = truncated(d);
  const P e = in.handle <= 2 ? d : di;
  const P plus = c + rotate(e, kPi / 2), minus = c + rotate(e, -kPi / 2), opp = c - di;
  Cell w = p;
  switch (in.handle) {
    case 1: w[0] = in.m, w[1] = plus, w[2] = minus, w[3] = opp; break;
    case 2: w[1] = in.m, w[0] = minus, w[3] = plus, w[2] = opp; break;
    case 3: w[2] = in.m, w[0] = plus, w[3] = minus, w[1] = opp; break;
    case 4: w[3] = in.m, w[1] = minus, w[2] = plus, w[0] = opp; break;
    default: return std::nullopt;
  }
  if (!allInside(in.draw, {w[0], w[1], w[2], w[3]})) return std::nullopt;
  return w;
}

// Handles 1 and 2 keep the edited W0W1 side and rebuild W2 and W3 one side-vector turned by 120°
// away. Handles 3 and 4 keep W2W3 and rebuild W0 and W1. Only the rebuilt pair is tested against
// the drawing area.
std::optional<Cell> quadZoomRhombus(const DragInput& in) {
  Cell w = in.start;
  const int g = in.handle - 1;
  if (g < 0 || g > 3) return std::nullopt;
  w[std::size_t(g)] = in.m;
  const bool lowSide = g <= 1;
  const P v = lowSide ? w[1] - w[0] : w[3] - w[2];
  P u = rotate(v, 2 * kPi / 3);
  // For a horizontal or vertical side, the turn is picked by sign: the ±120° result with positive
  // y for a horizontal side, or positive x for a vertical one.
  if (v.y == 0 || v.x == 0) {
    const P a = rotate(v, 2 * kPi / 3), b = rotate(v, -2 * kPi / 3);
    u = v.y == 0 ? (a.y > 0 ? a : b) : (a.x > 0 ? a : b);
  }
  if (lowSide) {
    w[2] = w[0] + u, w[3] = w[1] + u;
    if (!allInside(in.draw, {w[2], w[3]})) return std::nullopt;
  } else {
    w[0] = w[2] - u, w[1] = w[3] - u;
    if (!allInside(in.draw, {w[0], w[1]})) return std::nullopt;
  }
  return w;
}

// Every mode ends with the quadShape test, so a flipped or too-small cell is refused whatever the
// mode.
std::optional<Cell> dragQuad(const DragInput& in) {
  const Cell& p = in.start;
  const int h = in.handle;
  if (h < 1 || h > 4) return std::nullopt;
  const int g = h - 1;
  Cell w = p;
  std::optional<Cell> result;
  switch (in.mode) {
    // Free move: the dragged corner follows the cursor and the opposite corner becomes the sum of
    // the two neighbours minus the cursor, so the neighbours stay put. The default cell with P0 at
    // (0,0) gives P3 = (90,90). Only that opposite corner is tested against the drawing area.
    case 0: {
      const int o = kQuadOpposite[g];
      w[std::size_t(g)] = in.m;
      w[std::size_t(o)] = p[std::size_t(kQuadNeighbours[g][0])] + p[std::size_t(kQuadNeighbours[g][1])] - in.m;
      if (!insideRect(in.draw, w[std::size_t(o)])) return std::nullopt;
      result = w;
      break;
    }
    // Zoom depends on the group: a square for p4, a 120° rhombus for p3, otherwise the sides
    // slide.
    case 1:
      if (in.group == 10) result = quadZoomSquare(in);
      else if (in.group == 13) result = quadZoomRhombus(in);
      else result = quadZoomSides(in);
      break;
    // Skew sides: the dragged corner and its partner on the same P0P1 or P2P3 side move together.
    // The moved side takes the vector of the opposite side, which stays where it was.
    case 2: {
      const P across = p[3] - p[2], side = p[1] - p[0];
      if (h == 1) w[0] = in.m, w[1] = in.m + across;
      if (h == 2) w[1] = in.m, w[0] = in.m - across;
      if (h == 3) w[2] = in.m, w[3] = in.m + side;
      if (h == 4) w[3] = in.m, w[2] = in.m - side;
      result = w;
      break;
    }
    // Skew diagonals: the dragged corner moves with its partner on P0P2 or P1P3, keeping the
    // opposite side's vector.
    case 3: {
      const P right = p[3] - p[1], left = p[2] - p[0];
      if (h == 1) w[0] = in.m, w[2] = in.m + right;
      if (h == 2) w[1] = in.m, w[3] = in.m + left;
      if (h == 3) w[2] = in.m, w[0] = in.m - right;
      if (h == 4) w[3] = in.m, w[1] = in.m - left;
      result = w;
      break;
    }
    // Rotate: each corner turns about the centre by the change in cursor angle since the drag
    // began, and the result is truncated.
    case 4: {
      const P c = cellCentre(kQuad, p);
      const double t = cursorAngle(in.point, c) - in.startAngle;
      for (std::size_t k = 0; k < 4; ++k) w[k] = c + truncated(rotate(p[k] - c, t));
      if (!allInside(in.draw, {w[0], w[1], w[2], w[3]})) return std::nullopt;
      result = w;
      break;
    }
    default: return std::nullopt;
  }
  if (!result || !quadShape(*result)) return std::nullopt;
  return result;
}

// P0, P1, P3, P2 walks the parallelogram's edges in turn.
std::vector<P> outline(const Cell& w) { return {w[0], w[1], w[3], w[2]}; }

// outline order W0, W1, W3, W2: W2W3 is 3-2, W1W3 is 1-2, W0W1 is 0-1, W0W2 is 0-3
constexpr PictureLabel kLabels[] = {{"a", 3, 2}, {"b", 1, 2}, {"c", 0, 1}, {"d", 0, 3}};

}  // namespace

// The table is built once, on first call. Its lattice bit is kQuadBit, 0x10 by kNewDocument's 82.
// Its mask 0x7D7 clears 0x8 and 0x20 and everything above 0x7FF.
const LatticeEditing& QuadEditing() {
  static const LatticeEditing e{
      {kQuad, kCmdQuadLattice, 15, 4, 1, Cell{{{10, 10}, {70, 20}, {20, 70}, {80, 80}}}, false, toolstate::kQuadBit,
       0x7D7},
      {},
      [](const Ticks& t, int, int group) { return classifyQuad(t, group); },
      [](int group, TickSet, const Cell& model, Cell& work) { reshapeQuad(group, model, work); },
      modes,
      takeWork,
      centre,
      4,
      vertex,
      dragQuad,
      outline,
      kLabels};
  return e;
}

}  // namespace kalmetra
