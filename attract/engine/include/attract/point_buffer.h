#pragma once
// The document's point buffer. Its memory is kept while the number of points does not grow much
// beyond or fall far below what it holds, and it lies on huge pages where the system offers them:
// touching fresh memory page by page costs more than computing the points that fill it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "attract/attractor.h"

namespace attract {

// Bytes of the buffer of `points` points, and whether they exceed a quarter of the machine's
// memory (such a count is asked for, not taken silently).
std::uint64_t PointBufferBytes(long long points);
bool IsLargePointCount(long long points);
// "3.2 GB", "640 MB": a size as the messages name it.
std::string SizeText(std::uint64_t bytes);

class PointBuffer {
 public:
  PointBuffer() = default;
  ~PointBuffer() { Free(); }
  PointBuffer(const PointBuffer&) = delete;
  PointBuffer& operator=(const PointBuffer&) = delete;

  // Room for n points (contents undefined); false, holding nothing, when it cannot be had.
  bool Reserve(std::size_t n);
  void Free();
  Point4* get() const { return m_points; }

 private:
  Point4* m_points = nullptr;
  void* m_map = nullptr;
  std::size_t m_mapBytes = 0;
  std::size_t m_room = 0;  // points
};

}  // namespace attract
