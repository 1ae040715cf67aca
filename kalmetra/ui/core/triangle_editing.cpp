// The triangle lattice in the editor: its command and defaults, its panel's rules (with the three
// shapes of the mirror groups), its mode buttons, its vertex drags and its panel picture.
#include <cmath>

#include "kalmetra/ui/core/lattice_editing.h"
#include "kalmetra/ui/core/mouse_edit.h"
#include "kalmetra/ui/core/state.h"

namespace kalmetra {
namespace {

using namespace editing;

// Later rules override earlier ones. The three mirrors are told apart by the shape radio: 1 gives
// p4m (11), 0 gives p3ml (14) and 2 gives p6m (17). Example: H on one edge with two mirrors ends
// at 21, "cmm". R4 anywhere gives 12 unless a later rule matches.
int classifyTriangle(const Ticks& t, int shape, int group) {
  using enum Op;
  const bool mmm = t.all({{M, a}, {M, b}, {M, c}});
  if (mmm && shape == 1) group = 11;
  if (t.count(R4) >= 1) group = 12;
  if (mmm && shape == 0) group = 14;
  if (t.count(R3) >= 1 && t.count(M) >= 1) group = 15;
  if (t.count(H) >= 1 && t.count(R3) >= 2) group = 16;
  if (mmm && shape == 2) group = 17;
  if (t.count(H) >= 2 && t.count(M) >= 1) group = 18;
  if (t.all({{H, a}, {H, b}, {H, c}})) group = 19;
  if (t.count(H) >= 1 && t.count(R4) >= 2) group = 20;
  if (t.count(H) >= 1 && t.count(M) >= 2) group = 21;
  return group;
}

// Reshapes the working cell from the model cell's vertices, then shifts it so no coordinate is
// negative.
void reshapeTriangle(int group, TickSet ticked, const Cell& p, Cell& w) {
  const auto ops = edgeOperations(kTriangle, ticked);
  const int ea = ops[0], eb = ops[1], ec = ops[2];
  // Keeps the first edge whose operation is 1 or 4, checking the first edge then the second, and
  // places the third vertex by turning that edge by theta about one of its ends. With neither, it
  // keeps W0 and W2 and rebuilds W1.
  auto turnedCorner = [&](double theta) {
    if (ea == 1 || ea == 4) {
      w[0] = p[0], w[1] = p[1], w[2] = p[0] + rotateDegrees(p[1] - p[0], theta);
    } else if (eb == 1 || eb == 4) {
      w[0] = p[0], w[1] = p[1], w[2] = p[1] + rotateDegrees(p[0] - p[1], theta);
    } else {
      w[0] = p[0], w[2] = p[2], w[1] = p[2] + rotateDegrees(p[0] - p[2], theta);
    }
  };
  switch (group) {
    case 11:
    case 12:
    case 20: turnedCorner(-90); break;
    case 15:
    case 16: turnedCorner(-120); break;
    // The third vertex is the P0→P1 side turned by 60°, giving an equilateral triangle. The
    // default side of 80 keeps all sides 80.
    case 14: w[0] = p[0], w[1] = p[1], w[2] = p[0] + rotateDegrees(p[1] - p[0], -60); break;
    case 17:
    case 21:
      // Half a side turned by 60° puts the right angle at the new vertex. With a side of 80 the
      // legs are 40 and 69.28.
      if (ec == 1 || group == 17) {
        w[0] = p[0], w[1] = p[1], w[2] = p[0] + rotateDegrees(half(p[1] - p[0]), -60);
      } else if (eb == 1) {
        w[0] = p[0], w[2] = p[2], w[1] = p[2] + rotateDegrees(half(p[0] - p[2]), -60);
      } else {
        w[1] = p[1], w[2] = p[2], w[0] = p[2] + rotateDegrees(half(p[1] - p[2]), -60);
      }
      break;
    case 18:
    // Groups 18 and 19 copy the model cell, and other codes keep the previous work, so only the
    // shift applies.
    case 19: w[0] = p[0], w[1] = p[1], w[2] = p[2]; break;
    default: break;
  }
  shiftNonNegative(w, 3);
}

std::optional<ModeButtons> modes(int group) {
  // pmg and p2 (18, 19) also allow moving a vertex. The turn and mirror groups allow only zoom and
  // rotate, and any other code gives nullopt.
  if (group == 18 || group == 19) return ModeButtons{kMoveZoomRotate, std::nullopt, false};
  if (group == 11 || group == 12 || (group >= 14 && group <= 17) || group == 20 || group == 21)
    return ModeButtons{kZoomRotate, std::nullopt, true};
  return std::nullopt;
}

// The midpoint of P0 and the P1P2 midpoint. For the default cell this is (40, 72.68).
P centre(const Cell& p) { return 0.5 * (p[0] + 0.5 * (p[1] + p[2])); }
P vertex(const Cell& p, int handle) { return p[std::size_t(handle - 1)]; }

std::optional<Cell> dragTriangle(const DragInput& in) {
  const Cell& p = in.start;
  Cell w = p;
  const int h = in.handle;
  bool inside = true;
  switch (in.mode) {
    // Moves one vertex, and only the cursor is tested against the drawing area.
    case 0:
      if (h < 1 || h > 3) return std::nullopt;
      w[std::size_t(h - 1)] = in.m;
      inside = insideRect(in.draw, in.m);
      break;
    // The fixed vertex stays, and the other two scale about it by the ratio of the cursor's
    // distance to the reference side's length, so only the distance counts. Example: default cell,
    // handle 2, cursor at (130,50) gives s = 126.49 / 80, putting P1 at (136.49, 90).
    case 1: {
      // fixed vertex, the side whose length sets the scale, and the two vertices scaled
      int fixed, ref, other;
      if (h == 1) fixed = 1, ref = 0, other = 2;
      else if (h == 2) fixed = 0, ref = 1, other = 2;
      else if (h == 3) fixed = 1, ref = 2, other = 0;
      else return std::nullopt;
      const P f = p[std::size_t(fixed)];
      const double base = length(p[std::size_t(ref)] - f);
      if (base == 0) return std::nullopt;
      const double s = length(in.m - f) / base;
      w[std::size_t(ref)] = f + s * (p[std::size_t(ref)] - f);
      w[std::size_t(other)] = f + s * (p[std::size_t(other)] - f);
      inside = allInside(in.draw, {w[std::size_t(ref)], w[std::size_t(other)]});
      break;
    }
    // Skew modes leave the cell as it was, but it still passes through the checks below.
    case 2:
    case 3: break;
    // Unlike the quadrilateral rotation, the turned vertices are not truncated.
    case 4: {
      const P c = cellCentre(kTriangle, p);
      const double t = cursorAngle(in.point, c) - in.startAngle;
      for (int k = 0; k < 3; ++k) w[std::size_t(k)] = c + rotate(p[std::size_t(k)] - c, t);
      inside = allInside(in.draw, {w[0], w[1], w[2]});
      break;
    }
    default: return std::nullopt;
  }
  // Every side must be longer than 30.
  const bool shape = length(w[1] - w[0]) > 30 && length(w[2] - w[1]) > 30 && length(w[2] - w[0]) > 30;
  if (!shape || !inside) return std::nullopt;
  // Accepted when the cell fits either the current group or the applied group.
  if (!triangleCellFits(in.edgeOps, in.group, w) && !triangleCellFits(in.edgeOps, in.appliedGroup, w))
    return std::nullopt;
  return w;
}

std::vector<P> outline(const Cell& w) { return {w[0], w[1], w[2]}; }

// The groups whose shape radios are enabled, matching shapes 1, 0 and 2 in classifyTriangle.
constexpr int kShapeGroups[] = {11, 14, 17};
constexpr PictureLabel kLabels[] = {{"a", 1, 2}, {"c", 0, 1}, {"b", 0, 2}};

}  // namespace

// The default cell is equilateral with side 80 and height 40√3 ≈ 69.28. Mask 0x7CF clears 0x10
// (kQuadBit) and 0x20 and everything above 0x7FF.
const LatticeEditing& TriangleEditing() {
  static const LatticeEditing e{
      {kTriangle, kCmdTriangleLattice, 0xE00, 3, 14, Cell{{{10, 90}, {90, 90}, {50, 90 - 40 * std::sqrt(3.0)}, {0, 0}}},
       true, toolstate::kTriangleBit, 0x7CF},
      kShapeGroups,
      classifyTriangle,
      reshapeTriangle,
      modes,
      [](LatticeSettings& g, const Cell& work) { takePoints(g, work, 3); },
      centre,
      3,
      vertex,
      dragTriangle,
      outline,
      kLabels};
  return e;
}

}  // namespace kalmetra
