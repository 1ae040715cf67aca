#pragma once
// The depth-first fill every lattice's builder runs, and the place map it finds cells by.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "kalmetra/cells.h"
#include "lattice_rules.h"

namespace kalmetra::fill {

inline constexpr double kFourNinths = 0.4444444444444444;

inline DPoint Mid(DPoint a, DPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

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

// The depth-first fill shared by the lattices. From the cell on top of the stack it steps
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
void Fill(CCellList& list, CGridCell& model, const Lattice& lattice, int group, const FillInput& in) {
  const std::size_t maxCells = kMaxBuiltCells;
  constexpr int kEdges = Lattice::kEdges;
  const paint::Rect& area = in.area;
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
      n->variant = in.neighbourVariant(c->variant, k + 1, group, in.ops);
      if (whole && top.built) c->links[k] = n;
      stack.push_back({n, whole});
      places.add(lattice.Centre(n->pt), n, whole);
      grew = true;
      break;
    }
    if (!grew) stack.pop_back();
  }
}

}  // namespace kalmetra::fill
