// The three cell builders: a depth-first fill of the drawing area from the model cell, each new
// cell placed across the first free edge of the cell on top of the stack.
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "kalmetra/grid.h"

namespace kalmetra {

namespace {

constexpr double kFourNinths = 0.4444444444444444;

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

// The cells of one build by their places: a cell is found again wherever its centre lies within a
// twentieth of a pixel of the centre it was registered with, whatever sequence of additions and
// reflections placed it (long walks of mirrored triangles drift by a thousandth of a pixel).
// Buckets are whole pixels; a centre near a bucket's border is looked for in the neighbouring
// bucket too. An open-addressing table: the fill looks up every neighbour of every cell it visits.
class PlaceMap {
 public:
  struct Entry {
    DPoint centre;
    CGridCell* cell = nullptr;    // null: an empty slot
    std::int32_t bx = 0, by = 0;  // the bucket
    bool built = false;           // false: a cell walked through but not built, for it sticks out
  };

  PlaceMap() : m_slots(std::size_t(1) << m_bits) {}

  const Entry* find(DPoint c) const {
    if (!Finite(c)) return nullptr;
    const std::int32_t bx = Floor(c.x), by = Floor(c.y);
    const double fx = bx, fy = by;
    const std::int32_t ox = c.x - fx < kTolerance ? -1 : fx + 1 - c.x < kTolerance ? 1 : 0;
    const std::int32_t oy = c.y - fy < kTolerance ? -1 : fy + 1 - c.y < kTolerance ? 1 : 0;
    if (const Entry* e = probe(bx, by, c)) return e;
    if (ox)
      if (const Entry* e = probe(bx + ox, by, c)) return e;
    if (oy)
      if (const Entry* e = probe(bx, by + oy, c)) return e;
    if (ox && oy) return probe(bx + ox, by + oy, c);
    return nullptr;
  }

  void add(DPoint c, CGridCell* cell, bool built) {
    if (!Finite(c)) return;
    if (4 * (m_count + 1) > 3 * m_slots.size()) Grow();
    Insert({c, cell, Floor(c.x), Floor(c.y), built});
  }

 private:
  static constexpr double kTolerance = 0.05;
  // Far-off points are never inside the area: such cells are not registered.
  static bool Finite(DPoint c) { return std::fabs(c.x) < 1e9 && std::fabs(c.y) < 1e9; }
  // std::floor is a library call on the baseline instruction set; this is on the hot path.
  static std::int32_t Floor(double v) {
    const std::int32_t t = std::int32_t(v);
    return t > v ? t - 1 : t;
  }
  std::size_t Slot(std::int32_t bx, std::int32_t by) const {
    const std::uint64_t h = std::uint64_t(std::uint32_t(bx)) * 0x9e3779b97f4a7c15ull ^
                            std::uint64_t(std::uint32_t(by)) * 0xc2b2ae3d27d4eb4full;
    return std::size_t(h >> (64 - m_bits));
  }
  const Entry* probe(std::int32_t bx, std::int32_t by, DPoint c) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = Slot(bx, by); m_slots[s].cell; s = (s + 1) & mask) {
      const Entry& e = m_slots[s];
      if (e.bx == bx && e.by == by && std::fabs(e.centre.x - c.x) < kTolerance &&
          std::fabs(e.centre.y - c.y) < kTolerance)
        return &e;
    }
    return nullptr;
  }
  void Insert(const Entry& e) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t s = Slot(e.bx, e.by);
    while (m_slots[s].cell) s = (s + 1) & mask;
    m_slots[s] = e;
    ++m_count;
  }
  void Grow() {
    std::vector<Entry> old(std::size_t(1) << ++m_bits);
    old.swap(m_slots);
    m_count = 0;
    for (const Entry& e : old)
      if (e.cell) Insert(e);
  }
  int m_bits = 10;
  std::size_t m_count = 0;
  std::vector<Entry> m_slots;
};

// The depth-first fill shared by the three lattices. From the cell on top of the stack it steps
// across the first edge whose neighbour is not known yet: a neighbour wholly inside the area is
// built; one that sticks out but comes near the area is walked through without being built, so
// that the cells behind it are reached too (the area's corners cut the lattice in wedges that a
// walk over built cells alone cannot always cross). Only built cells are linked.
//
// Lattice supplies: kEdges; kStored, the points a cell of the lattice holds; Place(c, k, n, v),
// which puts the points of the neighbour across edge k into n and its whole outline into v and
// returns the outline's vertex count (0: nothing is placed across this edge); Centre(points);
// Op(k), the edge operation of edge k; BackLink(c, k, n).
template <class Lattice>
void Fill(CCellList& list, CGridCell& model, const Lattice& lattice, int group, const CGrid& grid,
          std::size_t maxCells) {
  constexpr int kEdges = Lattice::kEdges;
  const paint::Rect& area = grid.DrawArea();
  auto inside = [&](DPoint p) {
    if (!(std::fabs(p.x) < 1e9) || !(std::fabs(p.y) < 1e9)) return false;
    paint::Point px{int(p.x + kFourNinths), int(p.y + kFourNinths)};
    return area.contains(px);
  };
  // Near the area: the outline's bounding box meets the area grown by a pixel. Every cell that
  // overlaps the area passes, and they hang together across their edges.
  auto near = [&](const DPoint* v, int n) {
    if (area.empty()) return false;
    double x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (int j = 1; j < n; ++j) {
      x0 = std::min(x0, v[j].x);
      x1 = std::max(x1, v[j].x);
      y0 = std::min(y0, v[j].y);
      y1 = std::max(y1, v[j].y);
    }
    return x1 > area.left - 1.0 && x0 < area.right + 1.0 && y1 > area.top - 1.0 && y0 < area.bottom + 1.0;
  };
  PlaceMap places;
  std::deque<CGridCell> passed;  // the cells walked through, never in the list
  struct Step {
    CGridCell* cell;
    bool built;
  };
  std::vector<Step> stack{{&model, true}};
  places.add(lattice.Centre(model.pt), &model, true);
  std::size_t created = 1;
  DPoint nb[kEdges][5];
  DPoint outline[kEdges][6];
  int count[kEdges];
  const PlaceMap::Entry* known[kEdges];
  while (!stack.empty()) {
    const Step top = stack.back();
    CGridCell* c = top.cell;
    for (int k = 0; k < kEdges; ++k) {
      count[k] = lattice.Place(*c, k, nb[k], outline[k]);
      known[k] = count[k] ? places.find(lattice.Centre(nb[k])) : nullptr;
      if (top.built && known[k] && known[k]->built) {
        c->links[k] = known[k]->cell;
        lattice.BackLink(c, k, known[k]->cell);
      }
    }
    bool grew = false;
    for (int k = 0; k < kEdges; ++k) {
      if (!count[k] || known[k] || (top.built && c->links[k])) continue;
      bool whole = true;
      for (int j = 0; j < count[k] && whole; ++j) whole = inside(outline[k][j]);
      CGridCell* n;
      if (whole) {
        if (created >= maxCells) continue;
        n = list.takeCell();
        ++created;
        n->clearLinks();
      } else {
        // As many cells are walked through as may be built at most.
        if (passed.size() >= maxCells || !near(outline[k], count[k])) continue;
        n = &passed.emplace_back();
      }
      for (int j = 0; j < Lattice::kStored; ++j) n->pt[j] = nb[k][j];
      n->variant = grid.NeighbourVariant(c->variant, lattice.Op(k), k + 1, group);
      if (whole && top.built) c->links[k] = n;
      stack.push_back({n, whole});
      places.add(lattice.Centre(n->pt), n, whole);
      grew = true;
      break;
    }
    if (!grew) stack.pop_back();
  }
}

}  // namespace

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
    if (d1 >= d3) {
      s1 = S;
      s2 = M;
      opp = L;
    } else {
      s1 = S;
      s2 = L;
      opp = M;
    }
  } else {
    if (d2 < d3) {
      s1 = S;
      s2 = L;
      opp = M;
    } else {
      s1 = M;
      s2 = L;
      opp = S;
    }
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

void CGrid::BuildCells(int group) {
  switch (m_nLatticeType) {
    case kalmetra::kTriangle: BuildTriangleCells(group); break;
    case kalmetra::kQuad: BuildQuadCells(group); break;
    case kalmetra::kHexagon: BuildHexagonCells(group); break;
    default: break;
  }
}

void CGrid::PrepareBuild(kalmetra::LatticeType latticeType) {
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
    case 0:
      e1 = P1;
      e2 = P2;
      opp = P0;
      vertical = P1;
      break;
    case 1:
      e1 = P0;
      e2 = P2;
      opp = P1;
      vertical = P2;
      break;
    default:
      e1 = P0;
      e2 = P1;
      opp = P2;
      vertical = P0;
      break;
  }
  DPoint X = op == 1 ? e1 + e2 - opp : MirrorInEdge(opp, e1, e2, vertical);
  apex = X;
  auto set = [&](DPoint q0, DPoint q1, DPoint q2) {
    out[0] = q0;
    out[1] = q1;
    out[2] = q2;
  };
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

namespace {

struct TriangleLattice {
  static constexpr int kEdges = 3, kStored = 3;
  int ops[3];
  int Place(const CGridCell& c, int k, DPoint n[5], DPoint v[6]) const {
    DPoint apex;
    if (!TriangleNeighbour(c, k, ops, n, apex)) return 0;
    for (int j = 0; j < 3; ++j) v[j] = n[j];
    return 3;
  }
  static DPoint Centre(const DPoint* p) { return {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3}; }
  int Op(int k) const { return ops[k]; }
  void BackLink(CGridCell* c, int k, CGridCell* n) const {
    const int back = TriangleBackLink(k, ops);
    if (back >= 0) n->links[back] = c;
  }
};

}  // namespace

void CGrid::BuildTriangleCells(int group) {
  PrepareBuild(kalmetra::kTriangle);
  m_cellModel.variant = 1;
  const TriangleLattice lattice{{m_nEdgeOp[0], m_nEdgeOp[1], m_nEdgeOp[2]}};
  Fill(m_cells, m_cellModel, lattice, group, *this, kMaxCells);
}

// ---------------------------------------------------------------- parallelogram lattice

namespace {

void QuadNeighbour(const CGridCell& c, int link, bool alt, DPoint out[4]) {
  const DPoint P0 = c.pt[0];
  const DPoint u = c.pt[1] - P0, v = c.pt[2] - P0;
  auto set = [&](DPoint a, DPoint b, DPoint d, DPoint e) {
    out[0] = a;
    out[1] = b;
    out[2] = d;
    out[3] = e;
  };
  if (!alt) {
    switch (link) {
      case 0: set(P0 + u, P0 + 2.0 * u, P0 + u + v, P0 + 2.0 * u + v); break;
      case 1: set(P0 + v, P0 + u + v, P0 + 2.0 * v, P0 + u + 2.0 * v); break;
      case 2: set(P0 - u, P0, P0 - u + v, P0 + v); break;
      default: set(P0 - v, P0 + u - v, P0, P0 + u); break;
    }
  } else {
    switch (link) {
      case 0: set(P0 + 2.0 * u + v, P0 + 2.0 * u + 2.0 * v, P0 + u, P0 + u + v); break;
      case 1: set(P0 + u + 2.0 * v, P0 + v, P0 + 2.0 * u + 2.0 * v, P0 + u + v); break;
      case 2: set(P0, P0 + v, P0 - u - v, P0 - u); break;
      default: set(P0 - v, P0 + u, P0 - u - v, P0); break;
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

struct QuadLattice {
  static constexpr int kEdges = 4, kStored = 5;
  bool alt;
  const int* ops;
  int Place(const CGridCell& c, int k, DPoint n[5], DPoint v[6]) const {
    QuadNeighbour(c, k, alt, n);
    n[4] = Mid(n[0], n[3]);
    v[0] = n[0];
    v[1] = n[1];
    v[2] = n[3];
    v[3] = n[2];
    return 4;
  }
  static DPoint Centre(const DPoint* p) { return Mid(p[0], p[3]); }
  int Op(int k) const { return ops[k]; }
  void BackLink(CGridCell* c, int k, CGridCell* n) const { QuadBackLink(c, k, n, alt); }
};

}  // namespace

void CGrid::BuildQuadCells(int group) {
  PrepareBuild(kalmetra::kQuad);
  const QuadLattice lattice{m_bAltQuadLayout, m_nEdgeOp};
  Fill(m_cells, m_cellModel, lattice, group, *this, kMaxCells);
}

// ---------------------------------------------------------------- hexagon lattice

namespace {

void HexagonVertices(const CGridCell& c, DPoint v[6]) {
  for (int j = 0; j < 4; ++j) v[j] = c.pt[j];
  v[4] = c.pt[3] + c.pt[0] - c.pt[1];
  v[5] = c.pt[0] + c.pt[3] - c.pt[2];
}

struct HexagonLattice {
  static constexpr int kEdges = 6, kStored = 5;
  const int* ops;
  static constexpr int kColumn[6] = {0, 1, 2, 0, 1, 2};
  int Place(const CGridCell& c, int k, DPoint n[5], DPoint v[6]) const {
    DPoint P[6];
    HexagonVertices(c, P);
    const DPoint t[6] = {P[1] - P[3], P[2] - P[4], P[2] - P[0], P[3] - P[1], P[4] - P[2], P[0] - P[2]};
    for (int j = 0; j < 6; ++j) v[j] = P[j] + t[k];
    const bool turned = ops[kColumn[k]] == 3;
    const int shift = (k % 2 == 0) ? 2 : 4;
    for (int j = 0; j < 4; ++j) n[j] = turned ? v[(j + shift) % 6] : v[j];
    n[4] = Mid(n[0], n[3]);
    return 6;
  }
  static DPoint Centre(const DPoint* p) { return Mid(p[0], p[3]); }
  int Op(int k) const { return ops[kColumn[k]]; }
  void BackLink(CGridCell* c, int k, CGridCell* n) const { n->links[(k + 3) % 6] = c; }
};

}  // namespace

void CGrid::BuildHexagonCells(int group) {
  PrepareBuild(kalmetra::kHexagon);
  const HexagonLattice lattice{m_nEdgeOp};
  Fill(m_cells, m_cellModel, lattice, group, *this, kMaxCells);
}

}  // namespace kalmetra
