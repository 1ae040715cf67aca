#include "kalmetra/ui/core/symmetry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>

namespace kalmetra {
namespace {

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

int classifyQuad(const Ticks& t, int group) {
  using enum Op;
  using Set = std::initializer_list<std::pair<Op, int>>;
  auto any = [&](std::initializer_list<Set> sets) {
    return std::any_of(sets.begin(), sets.end(), [&](const Set& s) { return t.all(s); });
  };
  const std::initializer_list<Set> cmm = {{{H, a}, {M, b}, {M, c}, {M, d}},
                                          {{H, b}, {M, a}, {M, c}, {M, d}},
                                          {{H, c}, {M, a}, {M, b}, {M, d}},
                                          {{H, d}, {M, a}, {M, b}, {M, c}}};
  if (any({{{T, a}, {T, b}, {T, c}, {T, d}}})) group = 1;
  // half-turns on all four edges generate p2, half-turns on two opposite edges with mirrors on the
  // other two pmg, with glides pgg
  if (any({{{T, b}, {T, d}, {H, a}, {H, c}}, {{T, a}, {T, c}, {H, b}, {H, d}}, {{H, a}, {H, b}, {H, c}, {H, d}}}))
    group = 2;
  if (any({{{T, b}, {T, d}, {H, a}, {M, c}},
           {{T, b}, {T, d}, {H, c}, {M, a}},
           {{T, a}, {T, c}, {H, b}, {M, d}},
           {{T, a}, {T, c}, {H, d}, {M, b}},
           {{H, a}, {H, c}, {M, b}, {M, d}},
           {{H, b}, {H, d}, {M, a}, {M, c}}}))
    group = 7;
  if (any(cmm)) group = 9;
  if (any({{{T, a}, {T, c}, {M, b}, {M, d}}, {{T, b}, {T, d}, {M, a}, {M, c}}})) group = 3;
  if (any({{{T, a}, {T, c}, {G, b}, {G, d}}, {{T, b}, {T, d}, {G, a}, {G, c}}})) group = 4;
  if (any({{{G, a}, {G, c}, {M, b}, {M, d}}, {{G, b}, {G, d}, {M, a}, {M, c}}})) group = 5;
  if (any({{{M, a}, {M, b}, {M, c}, {M, d}}, {{M, a}, {M, c}, {R4, b}, {R4, d}}, {{M, b}, {M, d}, {R4, a}, {R4, c}}}))
    group = 6;
  if (any({{{G, a}, {G, b}, {G, c}, {G, d}}, {{H, a}, {H, c}, {G, b}, {G, d}}, {{H, b}, {H, d}, {G, a}, {G, c}}}))
    group = 8;
  if (any(cmm)) group = 9;
  if (any({{{R4, a}, {R4, b}, {R4, c}, {R4, d}},
           {{G, a}, {G, c}, {R4, b}, {R4, d}},
           {{G, b}, {G, d}, {R4, a}, {R4, c}}}))
    group = 10;
  if (any({{{R3, a}, {R3, b}, {R3, c}, {R3, d}}})) group = 13;
  return group;
}

int classifyHexagon(const Ticks& t, int group) {
  using enum Op;
  if (t.all({{R3, a}, {R3, b}, {R3, c}})) group = 22;
  if (t.all({{T, a}, {T, b}, {T, c}})) group = 23;
  for (int e = 0; e < 3; ++e)
    for (int f = 0; f < 3; ++f)
      if (e != f && t.has(T, e) && t.has(H, f)) group = 24;
  return group;
}

paint::PointD half(paint::PointD p) { return {p.x / 2, p.y / 2}; }

constexpr double kPi = 3.14159265358979323846;
paint::PointD rotate(paint::PointD v, double degrees) {
  const double t = degrees * kPi / 180.0;
  return {v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t)};
}

void shiftNonNegative(Cell& w, int n) {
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

void reshapeTriangle(int group, TickSet ticked, const Cell& p, Cell& w) {
  const auto ops = edgeOperations(kTriangle, ticked);
  const int ea = ops[0], eb = ops[1], ec = ops[2];
  auto turnedCorner = [&](double theta) {
    if (ea == 1 || ea == 4) {
      w[0] = p[0], w[1] = p[1], w[2] = p[0] + rotate(p[1] - p[0], theta);
    } else if (eb == 1 || eb == 4) {
      w[0] = p[0], w[1] = p[1], w[2] = p[1] + rotate(p[0] - p[1], theta);
    } else {
      w[0] = p[0], w[2] = p[2], w[1] = p[2] + rotate(p[0] - p[2], theta);
    }
  };
  switch (group) {
    case 11:
    case 12:
    case 20: turnedCorner(-90); break;
    case 15:
    case 16: turnedCorner(-120); break;
    case 14: w[0] = p[0], w[1] = p[1], w[2] = p[0] + rotate(p[1] - p[0], -60); break;
    case 17:
    case 21:
      if (ec == 1 || group == 17) {
        w[0] = p[0], w[1] = p[1], w[2] = p[0] + rotate(half(p[1] - p[0]), -60);
      } else if (eb == 1) {
        w[0] = p[0], w[2] = p[2], w[1] = p[2] + rotate(half(p[0] - p[2]), -60);
      } else {
        w[1] = p[1], w[2] = p[2], w[0] = p[2] + rotate(half(p[1] - p[2]), -60);
      }
      break;
    case 18:
    case 19: w[0] = p[0], w[1] = p[1], w[2] = p[2]; break;
    default: break;
  }
  shiftNonNegative(w, 3);
}

void reshapeQuad(int group, const Cell& p, Cell& w) {
  if (group >= 3 && group <= 9) {
    w = {p[0], {p[1].x, p[0].y}, {p[0].x, p[2].y}, {p[1].x, p[2].y}};
  } else if (group == 10) {
    const double s = p[1].x - p[0].x;
    w = {p[0], {p[1].x, p[0].y}, {p[0].x, p[0].y + s}, {p[1].x, p[0].y + s}};
  } else if (group == 13) {
    const paint::PointD side = p[1] - p[0];
    const paint::PointD up = p[0] + rotate(side, 120), down = p[0] + rotate(side, -120);
    // With P1 straight above or below P0 both candidates lie level; the +120° one is kept.
    const paint::PointD w2 = down.y > up.y ? down : up;
    w = {p[0], p[1], w2, w2 + side};
  }
}

void reshapeHexagon(int group, const Cell& p, Cell& w) {
  if (group == 22) {
    w[1] = p[1], w[2] = p[2];
    w[0] = p[1] - rotate(p[2] - p[1], -60);
    w[3] = p[2] - rotate(p[1] - p[2], 60);
  } else if (group == 23 || group == 24) {
    w = p;
  }
  shiftNonNegative(w, 4);
}

}  // namespace

TickSet enabledBoxes(LatticeType type, TickSet ticked) {
  const auto& l = panelLayout(type);
  TickSet enabled = ticked;
  for (int bitNo = 0; bitNo < l.boxes(); ++bitNo) {
    const TickSet with = ticked | (TickSet(1) << bitNo);
    for (TickSet comb : allowedCombinations(type))
      if ((with & ~comb) == 0) {
        enabled |= TickSet(1) << bitNo;
        break;
      }
  }
  return enabled;
}

std::string_view groupName(int code) {
  static constexpr std::string_view names[] = {"p1",  "p2",  "pm",  "pg",  "cm",  "pmm",  "pmg",  "pgg",
                                               "cmm", "p4",  "p4m", "p4g", "p3",  "p3ml", "p3lm", "p6",
                                               "p6m", "pmg", "p2",  "p4",  "cmm", "p3",   "p1",   "p2"};
  return code >= 1 && code <= 24 ? names[code - 1] : std::string_view{};
}

int classifyGroup(LatticeType type, TickSet ticked, int shape, int previousGroup) {
  const Ticks t{panelLayout(type), ticked};
  switch (type) {
    case kTriangle: return classifyTriangle(t, shape, previousGroup);
    case kQuad: return classifyQuad(t, previousGroup);
    case kHexagon: return classifyHexagon(t, previousGroup);
    default: return previousGroup;
  }
}

Cell reshapeCell(LatticeType type, int group, TickSet ticked, const Cell& model, const Cell& work) {
  Cell w = work;
  switch (type) {
    case kTriangle: reshapeTriangle(group, ticked, model, w); break;
    case kQuad: reshapeQuad(group, model, w); break;
    case kHexagon: reshapeHexagon(group, model, w); break;
    default: break;
  }
  return w;
}

Classification classify(LatticeType type, TickSet ticked, int shape, int previousGroup, const Cell& model,
                        const Cell& work) {
  Classification r;
  r.work = work;
  if (!latticeKind(type)) {
    r.group = previousGroup;
    return r;
  }
  r.generators = countTicks(ticked);
  r.group = classifyGroup(type, ticked, shape, previousGroup);
  r.complete = r.generators == panelLayout(type).fullCount();
  if (!r.complete) return r;
  r.shapeRadiosEnabled = type == kTriangle && (r.group == 11 || r.group == 14 || r.group == 17);
  r.name = groupName(r.group);
  r.work = reshapeCell(type, r.group, ticked, model, work);
  r.reshaped = true;
  return r;
}

}  // namespace kalmetra
