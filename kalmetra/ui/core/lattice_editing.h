#pragma once
// The editor's rules of one lattice type, which its own file defines as one row: its commands and
// defaults, its panel's classification and cell shapes, its mode buttons, its mouse editing and its
// panel picture. The pieces the type files share are here too.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "kalmetra/lattice.h"
#include "kalmetra/ui/core/commands.h"
#include "paint/types.h"

namespace kalmetra {

// What a lattice switch loads.
struct LatticeDefaults {
  LatticeType type;
  int command;
  std::uint32_t enableMask;
  int generators;
  int group;
  Cell cell;  // triangle: P3 is not part of the defaults
  bool keepsP3;
  std::uint32_t bit;
  std::uint32_t andMask;
};
// The mode toolbar for an applied group, as one panel sees it.
struct ModeButtons {
  std::array<int, 5> commands;        // per position: its own command or kCmdModeOff
  std::optional<bool> altQuadLayout;  // quadrilateral groups set the layout flag
  bool toZoom = false;                // free move, when current, moves to zoom
};

// Pixel of a double point for the inside tests: truncation of v + 4/9 toward zero.
inline paint::Point roundToPoint(paint::PointD p) {
  constexpr double k = 0.4444444444444444;
  return {int(std::trunc(p.x + k)), int(std::trunc(p.y + k))};
}
inline bool insideRect(const paint::Rect& r, paint::PointD p) { return r.contains(roundToPoint(p)); }

// What a drag of a handle reads.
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

// A letter of the panel picture, halfway along the outline from vertex `from` to vertex `to`.
struct PictureLabel {
  std::string_view text;
  int from, to;
};

namespace editing {

// Reading ticks by operation and edge.
struct Ticks {
  const PanelLayout& l;
  TickSet s;
  bool has(Op op, int edge) const {
    int b = l.bit(op, edge);
    return b >= 0 && (s >> b) & 1u;
  }
  int count(Op op) const {
    int n = 0;
    for (int e = 0; e < l.edges; ++e) n += has(op, e);
    return n;
  }
  bool all(std::initializer_list<std::pair<Op, int>> boxes) const {
    return std::all_of(boxes.begin(), boxes.end(), [&](auto b) { return has(b.first, b.second); });
  }
};

constexpr int a = 0, b = 1, c = 2, d = 3;

using P = paint::PointD;
constexpr double kPi = 3.14159265358979323846;

inline double cross(P a, P b) { return a.x * b.y - a.y * b.x; }
inline double length(P a) { return std::hypot(a.x, a.y); }
inline P rotate(P v, double t) {
  return {v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t)};
}
inline P rotateDegrees(P v, double degrees) { return rotate(v, degrees * kPi / 180.0); }
inline P truncated(P v) { return {std::trunc(v.x), std::trunc(v.y)}; }
inline P half(P p) { return {p.x / 2, p.y / 2}; }

inline bool allInside(const paint::Rect& r, std::initializer_list<P> pts) {
  for (P p : pts)
    if (!insideRect(r, p)) return false;
  return true;
}

// Moves the first n points into the non-negative quadrant.
inline void shiftNonNegative(Cell& w, int n) {
  double minX = w[0].x, minY = w[0].y;
  for (int i = 1; i < n; ++i) {
    minX = std::min(minX, w[std::size_t(i)].x);
    minY = std::min(minY, w[std::size_t(i)].y);
  }
  for (int i = 0; i < n; ++i) {
    if (minX < 0) w[std::size_t(i)].x -= minX;
    if (minY < 0) w[std::size_t(i)].y -= minY;
  }
}

// The mode bars the groups allow, by position.
inline constexpr std::array<int, 5> kAllModes = kModeCommands;
inline constexpr std::array<int, 5> kZoomRotate{kCmdModeOff, kCmdZoom, kCmdModeOff, kCmdModeOff, kCmdRotate};
inline constexpr std::array<int, 5> kMoveZoomRotate{kCmdFreeMove, kCmdZoom, kCmdModeOff, kCmdModeOff, kCmdRotate};

// Takes over the working cell's first n points.
inline void takePoints(LatticeSettings& g, const Cell& work, int n) {
  for (int k = 0; k < n; ++k) g.cell[std::size_t(k)] = work[std::size_t(k)];
}

}  // namespace editing

struct LatticeEditing {
  LatticeDefaults defaults;
  std::span<const int> shapeGroups;  // the groups its panel's shape radios are enabled for (none: no radios)
  // The group from the ticks by the panel's ordered rule list: a later matching rule overrides an
  // earlier one, and with no match the previous code stays.
  int (*classify)(const editing::Ticks& t, int shape, int previousGroup);
  // The working cell reshaped for a group from the model cell.
  void (*reshape)(int group, TickSet ticked, const Cell& model, Cell& work);
  std::optional<ModeButtons> (*modeButtons)(int group);
  // What a lattice command takes over from the working cell (and the layout it sets) for the group.
  void (*takeWork)(LatticeSettings& g, const Cell& work);
  paint::PointD (*centre)(const Cell& p);
  int handles;
  paint::PointD (*handleVertex)(const Cell& p, int handle);
  std::optional<Cell> (*drag)(const DragInput& in);
  std::vector<paint::PointD> (*outline)(const Cell& w);  // the panel picture's polygon
  std::span<const PictureLabel> labels;
};

// The row of a lattice type; null for a code no lattice has.
const LatticeEditing* latticeEditing(int type);

}  // namespace kalmetra
