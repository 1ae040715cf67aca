#pragma once
// Bounding boxes of consecutive runs of a triangle list, so a paint zoomed in can pass over the
// runs that lie wholly outside its window without looking at their triangles. Deflation appends
// the children of one parent next to each other, so a run of a deflated list is a compact patch.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drovani2/triangle.h"

namespace drovani2 {

// The extent of corners truncated toward zero to whole page units, as the drawing truncates them.
struct WholeBox {
  int minX, minY, maxX, maxY;
};

// The box of one triangle's truncated corners.
inline WholeBox WholeBoxOf(const CTriangle& t) {
  // Truncation keeps order, so the truncated extreme is the extreme of the truncated corners.
  const double minX = std::min({t.m_A.x, t.m_B.x, t.m_C.x});
  const double maxX = std::max({t.m_A.x, t.m_B.x, t.m_C.x});
  const double minY = std::min({t.m_A.y, t.m_B.y, t.m_C.y});
  const double maxY = std::max({t.m_A.y, t.m_B.y, t.m_C.y});
  return {int(minX), int(minY), int(maxX), int(maxY)};
}

class RunBounds {
 public:
  static constexpr std::size_t kRunLength = 32;

  // Replaces the boxes with those of list; `revision` names the list's version.
  void Build(const TriangleList& list, std::uint64_t revision);
  // True when the boxes were built from this version of this list.
  bool IsFor(const TriangleList& list, std::uint64_t revision) const {
    return m_built && m_revision == revision && m_data == list.data() && m_size == list.size();
  }
  // Box i covers the triangles [i * kRunLength, min((i + 1) * kRunLength, size)).
  const std::vector<WholeBox>& Boxes() const { return m_boxes; }
  // The largest width plus height of one triangle's box: no corner of a triangle is farther than
  // this from any point of its box (a paint in bands grows its culling margin by it).
  std::int64_t LargestExtent() const { return m_largest; }

 private:
  std::vector<WholeBox> m_boxes;
  std::int64_t m_largest = 0;
  bool m_built = false;
  std::uint64_t m_revision = 0;
  const CTriangle* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace drovani2
