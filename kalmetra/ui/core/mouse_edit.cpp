#include "kalmetra/ui/core/mouse_edit.h"

#include <array>
#include <cmath>
#include <vector>

namespace kalmetra {
namespace {

using P = paint::PointD;
constexpr double kPi = 3.14159265358979323846;

double cross(P a, P b) { return a.x * b.y - a.y * b.x; }
double length(P a) { return std::hypot(a.x, a.y); }
P rotate(P v, double t) { return {v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t)}; }
P truncated(P v) { return {std::trunc(v.x), std::trunc(v.y)}; }

bool allInside(const paint::Rect& r, std::initializer_list<P> pts) {
  for (P p : pts)
    if (!insideRect(r, p)) return false;
  return true;
}

std::optional<Cell> dragTriangle(const DragInput& in) {
  const Cell& p = in.start;
  Cell w = p;
  const int h = in.handle;
  bool inside = true;
  switch (in.mode) {
    case 0:
      if (h < 1 || h > 3) return std::nullopt;
      w[std::size_t(h - 1)] = in.m;
      inside = insideRect(in.draw, in.m);
      break;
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
    case 2:
    case 3: break;
    case 4: {
      const P c = cellCentre(kTriangle, p);
      const double t = cursorAngle(in.point, c) - in.startAngle;
      for (int k = 0; k < 3; ++k) w[std::size_t(k)] = c + rotate(p[std::size_t(k)] - c, t);
      inside = allInside(in.draw, {w[0], w[1], w[2]});
      break;
    }
    default: return std::nullopt;
  }
  const bool shape = length(w[1] - w[0]) > 30 && length(w[2] - w[1]) > 30 && length(w[2] - w[0]) > 30;
  if (!shape || !inside) return std::nullopt;
  if (!triangleCellFits(in.edgeOps, in.group, w) && !triangleCellFits(in.edgeOps, in.appliedGroup, w))
    return std::nullopt;
  return w;
}

// Parallelogram P0, P1, P3, P2: neighbours and opposite corner of each corner.
constexpr int kQuadNeighbours[4][2] = {{1, 2}, {0, 3}, {0, 3}, {1, 2}};
constexpr int kQuadOpposite[4] = {3, 2, 1, 0};

bool quadShape(const Cell& w) {
  if (cross(w[1] - w[0], w[2] - w[0]) <= 0) return false;
  return std::fabs(cross(w[0] - w[2], w[3] - w[2])) > 500;
}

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

std::optional<Cell> quadZoomRhombus(const DragInput& in) {
  Cell w = in.start;
  const int g = in.handle - 1;
  if (g < 0 || g > 3) return std::nullopt;
  w[std::size_t(g)] = in.m;
  const bool lowSide = g <= 1;
  const P v = lowSide ? w[1] - w[0] : w[3] - w[2];
  P u = rotate(v, 2 * kPi / 3);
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

std::optional<Cell> dragQuad(const DragInput& in) {
  const Cell& p = in.start;
  const int h = in.handle;
  if (h < 1 || h > 4) return std::nullopt;
  const int g = h - 1;
  Cell w = p;
  std::optional<Cell> result;
  switch (in.mode) {
    case 0: {
      const int o = kQuadOpposite[g];
      w[std::size_t(g)] = in.m;
      w[std::size_t(o)] = p[std::size_t(kQuadNeighbours[g][0])] + p[std::size_t(kQuadNeighbours[g][1])] - in.m;
      if (!insideRect(in.draw, w[std::size_t(o)])) return std::nullopt;
      result = w;
      break;
    }
    case 1:
      if (in.group == 10) result = quadZoomSquare(in);
      else if (in.group == 13) result = quadZoomRhombus(in);
      else result = quadZoomSides(in);
      break;
    case 2: {
      const P across = p[3] - p[2], side = p[1] - p[0];
      if (h == 1) w[0] = in.m, w[1] = in.m + across;
      if (h == 2) w[1] = in.m, w[0] = in.m - across;
      if (h == 3) w[2] = in.m, w[3] = in.m + side;
      if (h == 4) w[3] = in.m, w[2] = in.m - side;
      result = w;
      break;
    }
    case 3: {
      const P right = p[3] - p[1], left = p[2] - p[0];
      if (h == 1) w[0] = in.m, w[2] = in.m + right;
      if (h == 2) w[1] = in.m, w[3] = in.m + left;
      if (h == 3) w[2] = in.m, w[0] = in.m - right;
      if (h == 4) w[3] = in.m, w[1] = in.m - left;
      result = w;
      break;
    }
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

std::array<P, 6> hexagonVertices(const Cell& w) {
  return {w[0], w[1], w[2], w[3], w[3] - w[1] + w[0], w[0] + w[3] - w[2]};
}

bool hexagonShape(const Cell& w) {
  return length(w[1] - w[0]) > 20 && length(w[2] - w[1]) > 20 && length(w[3] - w[2]) > 20 && length(w[3] - w[0]) > 30;
}

bool allSixInside(const paint::Rect& r, const Cell& w) {
  for (P v : hexagonVertices(w))
    if (!insideRect(r, v)) return false;
  return true;
}

std::optional<Cell> dragHexagon(const DragInput& in) {
  const Cell& p = in.start;
  const int h = in.handle;
  if (h < 1 || h > 6) return std::nullopt;
  const P c = cellCentre(kHexagon, p);
  Cell w = p;
  switch (in.mode) {
    case 0: {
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
      for (int j : {g - 1, g, g + 1}) {
        const int k = (j + 6) % 6;
        const P next = v[std::size_t((k + 1) % 6)], prev = v[std::size_t((k + 5) % 6)];
        if (cross(next - v[std::size_t(k)], prev - v[std::size_t(k)]) < 0) return std::nullopt;
      }
      if (!allInside(in.draw, {v[std::size_t(g)], v[std::size_t((g + 3) % 6)]})) return std::nullopt;
      break;
    }
    case 1: {
      const double base = length(handleVertex(kHexagon, p, h) - c);
      if (base == 0) return std::nullopt;
      const double s = length(in.m - c) / base;
      for (std::size_t k = 0; k < 4; ++k) w[k] = c + s * (p[k] - c);
      if (!allSixInside(in.draw, w)) return std::nullopt;
      break;
    }
    case 2:
    case 3: break;
    case 4: {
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

}  // namespace

paint::Point roundToPoint(paint::PointD p) {
  constexpr double k = 0.4444444444444444;
  return {int(std::trunc(p.x + k)), int(std::trunc(p.y + k))};
}

bool insideRect(const paint::Rect& r, paint::PointD p) { return r.contains(roundToPoint(p)); }

double cursorAngle(paint::PointD p, paint::PointD c) {
  if (p.x != c.x) {
    double a = -std::atan((c.y - p.y) / (p.x - c.x));
    if (p.x < c.x) a -= kPi;
    return a;
  }
  return p.y <= c.y ? -kPi / 2 : -3 * kPi / 2;
}

paint::PointD cellCentre(LatticeType t, const Cell& p) {
  switch (t) {
    case kTriangle: return 0.5 * (p[0] + 0.5 * (p[1] + p[2]));
    case kHexagon: return 0.5 * (p[0] + p[3]);
    default: return 0.5 * (p[1] + p[2]);
  }
}

int handleCount(LatticeType t) { return t == kTriangle ? 3 : t == kHexagon ? 6 : t == kQuad ? 4 : 0; }

paint::PointD handleVertex(LatticeType t, const Cell& p, int handle) {
  if (t == kHexagon && handle >= 5) return hexagonVertices(p)[std::size_t(handle - 1)];
  return p[std::size_t(handle - 1)];
}

int findHandle(LatticeType t, paint::Point click, const Cell& p) {
  for (int h = 1; h <= handleCount(t); ++h) {
    const P v = handleVertex(t, p, h);
    if (std::fabs(click.x - v.x) <= 3 && std::fabs(click.y - v.y) <= 3) return h;
  }
  return 0;
}

paint::Point grabOffset(paint::Point click, paint::PointD v) {
  return {int(std::trunc(click.x - v.x)), int(std::trunc(click.y - v.y))};
}

std::optional<Cell> dragCell(const DragInput& in) {
  switch (in.type) {
    case kTriangle: return dragTriangle(in);
    case kQuad: return dragQuad(in);
    case kHexagon: return dragHexagon(in);
    default: return std::nullopt;
  }
}

}  // namespace kalmetra
