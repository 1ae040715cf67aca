/*
 * Builds one covering box per run of kRunLength consecutive triangles, plus the largest
 * width-plus-height of any single triangle, so a painter can skip whole runs that miss its window.
 */
#include "drovani2/run_bounds.h"

namespace drovani2 {

void RunBounds::Build(const TriangleList& list, std::uint64_t revision) {
  m_boxes.clear();
  m_largest = 0;
  // Width plus height, in 64 bits so that spans between extreme ints cannot overflow; x 0..10, y
  // 0..5 gives 15.
  auto extent = [](const WholeBox& b) { return std::int64_t(b.maxX) - b.minX + std::int64_t(b.maxY) - b.minY; };
  // Rounds up: with a run length of 4, 10 triangles make 3 runs.
  m_boxes.reserve((list.size() + kRunLength - 1) / kRunLength);
  for (std::size_t begin = 0; begin < list.size(); begin += kRunLength) {
    const std::size_t end = std::min(begin + kRunLength, list.size());
    // Seeding from the run's first triangle avoids needing sentinel bounds.
    WholeBox box = WholeBoxOf(list[begin]);
    m_largest = std::max(m_largest, extent(box));
    for (std::size_t i = begin + 1; i < end; ++i) {
      const WholeBox b = WholeBoxOf(list[i]);
      m_largest = std::max(m_largest, extent(b));
      box.minX = std::min(box.minX, b.minX);
      box.minY = std::min(box.minY, b.minY);
      box.maxX = std::max(box.maxX, b.maxX);
      box.maxY = std::max(box.maxY, b.maxY);
    }
    m_boxes.push_back(box);
  }
  m_built = true;
  m_revision = revision;
  m_data = list.data();
  m_size = list.size();
}

}  // namespace drovani2
