// The three cell builders: a depth-first fill of the drawing area from the model cell, each new
// cell placed across the first free edge of the cell on top of the stack.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "kalmetra/grid.h"

namespace {

constexpr double kFourNinths = 0.4444444444444444;

DPoint operator+(DPoint a, DPoint b) { return {a.x + b.x, a.y + b.y}; }
DPoint operator-(DPoint a, DPoint b) { return {a.x - b.x, a.y - b.y}; }
DPoint operator*(double k, DPoint a) { return {k * a.x, k * a.y}; }
DPoint Mid(DPoint a, DPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Mirror image of p in the line through e1 and e2; an almost vertical line is taken as the
// vertical through `vertical` and only x is mirrored.
DPoint MirrorInEdge(DPoint p, DPoint e1, DPoint e2, DPoint vertical) {
  if (std::fabs(e1.x - e2.x) < 1e-6) return {2 * vertical.x - p.x, p.y};
  DPoint d = e2 - e1;
  double len2 = d.x * d.x + d.y * d.y;
  double t = ((p.x - e1.x) * d.x + (p.y - e1.y) * d.y) / len2;
  DPoint foot = e1 + t * d;
  return 2.0 * foot - p;
}

bool IsRotation(int op) { return op == 2 || op == 3; }

// Keys go in a hash map that is local to one build.
using KeyMap = std::unordered_map<std::int64_t, CGridCell*>;

CGridCell* Lookup(const KeyMap& map, std::int64_t key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

bool CGrid::Inside(const DPoint& p) const {
  // Non-finite or far-off points never pass (the casts below would be undefined).
  if (!(std::fabs(p.x) < 1e9) || !(std::fabs(p.y) < 1e9)) return false;
  paint::Point px{int(p.x + kFourNinths), int(p.y + kFourNinths)};
  return m_rcDraw.contains(px);
}

// Areas under 1000 pixels high use the packing 1000 x + y; taller ones a factor beyond any height,
// so that distinct cells of a tall area never share a key.
std::int64_t CGrid::CellKey(const DPoint& c) const {
  double k = m_rcDraw.height() < 1000 ? 1000.0 * c.x + c.y : 4194304.0 * c.x + c.y;
  if (!(std::fabs(k) < 9e15)) return INT64_MIN;
  std::int64_t key = std::int64_t(k);
  return m_rcDraw.height() < 1000 ? std::int64_t(std::uint32_t(key)) : key;
}

namespace {

struct TriKeyPoint {
  long long x, y;
};

long long RoundHalfUp(double v) { return (long long)(v + 0.5); }

// The key point of a triangle: halfway between the vertex opposite its longest side and that
// side's midpoint, in whole pixels.
bool TriangleKeyPoint(DPoint p, DPoint q, DPoint r, TriKeyPoint& out) {
  DPoint v[3] = {p, q, r};
  for (const auto& w : v)
    if (!(std::fabs(w.x) < 1e9) || !(std::fabs(w.y) < 1e9)) return false;
  auto less = [](DPoint a, DPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  if (less(v[1], v[0])) std::swap(v[0], v[1]);
  if (less(v[2], v[1])) std::swap(v[1], v[2]);
  if (less(v[1], v[0])) std::swap(v[0], v[1]);
  DPoint S = v[0], M = v[1], L = v[2];
  auto dist = [](DPoint a, DPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
  double d1 = dist(S, M), d2 = dist(L, M), d3 = dist(S, L) - 1e-6;
  DPoint s1, s2, opp;
  if (d1 >= d2 - 1e-6) {
    if (d1 >= d3) { s1 = S; s2 = M; opp = L; }
    else { s1 = S; s2 = L; opp = M; }
  } else {
    if (d2 < d3) { s1 = S; s2 = L; opp = M; }
    else { s1 = M; s2 = L; opp = S; }
  }
  DPoint mid = Mid(s1, s2);
  long long ox = RoundHalfUp(opp.x), oy = RoundHalfUp(opp.y);
  long long mx = RoundHalfUp(mid.x), my = RoundHalfUp(mid.y);
  out.x = ox + (mx - ox) / 2;
  out.y = oy + (my - oy) / 2;
  return true;
}

}  // namespace

std::uint32_t CGrid::TriangleKey(const DPoint& p, const DPoint& q, const DPoint& r) {
  TriKeyPoint k;
  if (!TriangleKeyPoint(p, q, r, k)) return 0;
  double key = double(k.x + 5) * 0.1 * 10000.0 + double(k.y + 5) * 0.1 * 10.0;
  return std::uint32_t(std::int64_t(key));
}

std::int64_t CGrid::TriKey(const DPoint& p, const DPoint& q, const DPoint& r) const {
  TriKeyPoint k;
  if (!TriangleKeyPoint(p, q, r, k)) return INT64_MIN;
  if (m_rcDraw.height() < 1000) return TriangleKey(p, q, r);
  return (k.x + 5) * 4194304LL + (k.y + 5);
}

void CGrid::PrepareBuild(int latticeType) {
  ResetCells();
  m_nLatticeType = latticeType;
  m_cells.beginBuild();
}

// ---------------------------------------------------------------- triangle lattice

namespace {

// Vertices of the triangle across `link` of cell `c`, or false when the edge's operation places
// no neighbour.
bool TriangleNeighbour(const CGridCell& c, int link, const int ops[3], DPoint out[3], DPoint& apex) {
  const DPoint P0 = c.pt[0], P1 = c.pt[1], P2 = c.pt[2];
  const int op = ops[link];
  if (op < 1 || op > 4) return false;
  const int a = ops[0], b = ops[1];
  DPoint e1, e2, opp, vertical;
  switch (link) {
    case 0: e1 = P1; e2 = P2; opp = P0; vertical = P1; break;
    case 1: e1 = P0; e2 = P2; opp = P1; vertical = P2; break;
    default: e1 = P0; e2 = P1; opp = P2; vertical = P0; break;
  }
  DPoint X = op == 1 ? e1 + e2 - opp : MirrorInEdge(opp, e1, e2, vertical);
  apex = X;
  auto set = [&](DPoint q0, DPoint q1, DPoint q2) { out[0] = q0; out[1] = q1; out[2] = q2; };
  switch (link) {
    case 0:
      if (op == 1) set(X, P2, P1);
      else if (op == 4) set(X, P1, P2);
      else if (IsRotation(b)) set(P1, X, P2);
      else set(P2, P1, X);
      break;
    case 1:
      if (op == 1) set(P2, X, P0);
      else if (op == 4) set(P0, X, P2);
      else if (IsRotation(a)) set(X, P0, P2);
      else set(P0, P2, X);
      break;
    default:
      if (op == 1) set(P1, P0, X);
      else if (op == 4) set(P0, P1, X);
      else if (IsRotation(a)) set(X, P1, P0);
      else set(P0, X, P1);
      break;
  }
  return true;
}

// The link of the neighbour that points back across the edge, or -1.
int TriangleBackLink(int link, const int ops[3]) {
  const int op = ops[link];
  const bool rot = IsRotation(op);
  if (!rot && op != 1 && op != 4) return -1;
  switch (link) {
    case 0: return rot ? (IsRotation(ops[1]) ? 1 : 0) : 0;
    case 1: return rot ? (IsRotation(ops[0]) ? 0 : 2) : 1;
    default: return rot ? (IsRotation(ops[0]) ? 0 : 1) : 2;
  }
}

}  // namespace

void CGrid::BuildTriangleCells(int group) {
  PrepareBuild(LATTICE_TRIANGLE);
  m_cellModel.variant = 1;
  const int ops[3] = {m_nEdgeOp[0], m_nEdgeOp[1], m_nEdgeOp[2]};
  KeyMap map;
  std::vector<CGridCell*> stack{&m_cellModel};
  map[TriKey(m_cellModel.pt[0], m_cellModel.pt[1], m_cellModel.pt[2])] = &m_cellModel;
  std::size_t created = 1;
  while (!stack.empty()) {
    CGridCell* c = stack.back();
    DPoint nb[3][3], apex[3];
    bool has[3];
    for (int k = 0; k < 3; ++k) {
      has[k] = TriangleNeighbour(*c, k, ops, nb[k], apex[k]);
      if (!has[k]) continue;
      if (CGridCell* n = Lookup(map, TriKey(nb[k][0], nb[k][1], nb[k][2]))) {
        c->links[k] = n;
        int back = TriangleBackLink(k, ops);
        if (back >= 0) n->links[back] = c;
      }
    }
    bool grew = false;
    for (int k = 0; k < 3 && created < kMaxCells; ++k) {
      if (c->links[k] || !has[k] || !Inside(apex[k])) continue;
      CGridCell* n = m_cells.takeCell();
      ++created;
      n->clearLinks();
      n->pt[0] = nb[k][0];
      n->pt[1] = nb[k][1];
      n->pt[2] = nb[k][2];
      c->links[k] = n;
      n->variant = NeighbourVariant(c->variant, ops[k], k + 1, group);
      stack.push_back(n);
      map[TriKey(n->pt[0], n->pt[1], n->pt[2])] = n;
      grew = true;
      break;
    }
    if (!grew) stack.pop_back();
  }
}

// ---------------------------------------------------------------- parallelogram lattice

namespace {

void QuadNeighbour(const CGridCell& c, int link, bool alt, DPoint out[4], int tested[2]) {
  const DPoint P0 = c.pt[0];
  const DPoint u = c.pt[1] - P0, v = c.pt[2] - P0;
  auto set = [&](DPoint a, DPoint b, DPoint d, DPoint e, int t0, int t1) {
    out[0] = a; out[1] = b; out[2] = d; out[3] = e;
    tested[0] = t0; tested[1] = t1;
  };
  if (!alt) {
    switch (link) {
      case 0: set(P0 + u, P0 + 2.0 * u, P0 + u + v, P0 + 2.0 * u + v, 1, 3); break;
      case 1: set(P0 + v, P0 + u + v, P0 + 2.0 * v, P0 + u + 2.0 * v, 3, 2); break;
      case 2: set(P0 - u, P0, P0 - u + v, P0 + v, 2, 0); break;
      default: set(P0 - v, P0 + u - v, P0, P0 + u, 0, 1); break;
    }
  } else {
    switch (link) {
      case 0: set(P0 + 2.0 * u + v, P0 + 2.0 * u + 2.0 * v, P0 + u, P0 + u + v, 0, 1); break;
      case 1: set(P0 + u + 2.0 * v, P0 + v, P0 + 2.0 * u + 2.0 * v, P0 + u + v, 2, 0); break;
      case 2: set(P0, P0 + v, P0 - u - v, P0 - u, 3, 2); break;
      default: set(P0 - v, P0 + u, P0 - u - v, P0, 2, 0); break;
    }
  }
}

void QuadBackLink(CGridCell* c, int link, CGridCell* n, bool alt) {
  if (!alt) {
    n->links[(link + 2) % 4] = c;
    return;
  }
  static constexpr int kProbe[4] = {1, 3, 2, 0};
  static constexpr int kLinkOfVertex[4] = {2, 3, 1, 0};
  const DPoint probe = c->pt[kProbe[link]];
  for (int j = 0; j < 4; ++j)
    if (n->pt[j].x == probe.x && n->pt[j].y == probe.y) n->links[kLinkOfVertex[j]] = c;
}

}  // namespace

void CGrid::BuildQuadCells(int group) {
  PrepareBuild(LATTICE_QUAD);
  const bool alt = m_bAltQuadLayout;
  KeyMap map;
  std::vector<CGridCell*> stack{&m_cellModel};
  map[CellKey(Mid(m_cellModel.pt[0], m_cellModel.pt[3]))] = &m_cellModel;
  std::size_t created = 1;
  while (!stack.empty()) {
    CGridCell* c = stack.back();
    DPoint nb[4][4];
    int tested[4][2];
    for (int k = 0; k < 4; ++k) {
      QuadNeighbour(*c, k, alt, nb[k], tested[k]);
      if (CGridCell* n = Lookup(map, CellKey(Mid(nb[k][0], nb[k][3])))) {
        c->links[k] = n;
        QuadBackLink(c, k, n, alt);
      }
    }
    bool grew = false;
    for (int k = 0; k < 4 && created < kMaxCells; ++k) {
      if (c->links[k] || !Inside(nb[k][tested[k][0]]) || !Inside(nb[k][tested[k][1]])) continue;
      CGridCell* n = m_cells.takeCell();
      ++created;
      n->clearLinks();
      for (int j = 0; j < 4; ++j) n->pt[j] = nb[k][j];
      n->pt[4] = Mid(n->pt[0], n->pt[3]);
      c->links[k] = n;
      n->variant = NeighbourVariant(c->variant, m_nEdgeOp[k], k + 1, group);
      stack.push_back(n);
      map[CellKey(n->pt[4])] = n;
      grew = true;
      break;
    }
    if (!grew) stack.pop_back();
  }
}

// ---------------------------------------------------------------- hexagon lattice

namespace {

void HexagonVertices(const CGridCell& c, DPoint v[6]) {
  for (int j = 0; j < 4; ++j) v[j] = c.pt[j];
  v[4] = c.pt[3] + c.pt[0] - c.pt[1];
  v[5] = c.pt[0] + c.pt[3] - c.pt[2];
}

}  // namespace

void CGrid::BuildHexagonCells(int group) {
  PrepareBuild(LATTICE_HEXAGON);
  KeyMap map;
  std::vector<CGridCell*> stack{&m_cellModel};
  map[CellKey(Mid(m_cellModel.pt[0], m_cellModel.pt[3]))] = &m_cellModel;
  std::size_t created = 1;
  static constexpr int kColumn[6] = {0, 1, 2, 0, 1, 2};
  while (!stack.empty()) {
    CGridCell* c = stack.back();
    DPoint P[6];
    HexagonVertices(*c, P);
    const DPoint t[6] = {P[1] - P[3], P[2] - P[4], P[2] - P[0], P[3] - P[1], P[4] - P[2], P[0] - P[2]};
    DPoint nb[6][4];
    DPoint T[6][6];
    for (int k = 0; k < 6; ++k) {
      for (int j = 0; j < 6; ++j) T[k][j] = P[j] + t[k];
      const bool turned = m_nEdgeOp[kColumn[k]] == 3;
      const int shift = (k % 2 == 0) ? 2 : 4;
      for (int j = 0; j < 4; ++j) nb[k][j] = turned ? T[k][(j + shift) % 6] : T[k][j];
      if (CGridCell* n = Lookup(map, CellKey(Mid(nb[k][0], nb[k][3])))) {
        c->links[k] = n;
        n->links[(k + 3) % 6] = c;
      }
    }
    bool grew = false;
    for (int k = 0; k < 6 && created < kMaxCells; ++k) {
      if (c->links[k]) continue;
      // The translated hexagon shares T(k+3) and T(k+4) with this one; the other four must fit.
      bool inside = true;
      for (int j : {k, k + 1, k + 2, k + 5})
        if (!Inside(T[k][j % 6])) { inside = false; break; }
      if (!inside) continue;
      CGridCell* n = m_cells.takeCell();
      ++created;
      n->clearLinks();
      for (int j = 0; j < 4; ++j) n->pt[j] = nb[k][j];
      n->pt[4] = Mid(n->pt[0], n->pt[3]);
      c->links[k] = n;
      n->variant = NeighbourVariant(c->variant, m_nEdgeOp[kColumn[k]], k + 1, group);
      stack.push_back(n);
      map[CellKey(n->pt[4])] = n;
      grew = true;
      break;
    }
    if (!grew) stack.pop_back();
  }
}
