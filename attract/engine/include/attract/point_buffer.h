#pragma once
// The document's point buffer. Its memory is kept while the number of points does not grow much
// beyond or fall far below what it holds, and it lies on huge pages where the system offers them:
// touching fresh memory page by page costs more than computing the points that fill it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "attract/attractor.h"

namespace attract {

// Bytes of the buffer of `points` points.
std::uint64_t PointBufferBytes(long long points);
// What a point costs the program: its 16 bytes in the buffer and 24 in the view's copy for drawing
// (three floats of position, three of colour). Measured as the growth of the resident size with the
// cloud once it is drawn; nothing else grows with it.
inline constexpr std::uint64_t kBytesPerPoint = sizeof(Point4) + 6 * sizeof(float);
std::uint64_t PointMemoryBytes(long long points);
// Whether the memory of `points` points exceeds a quarter of the machine's (such a count is asked
// for, not taken silently).
bool IsLargePointCount(long long points);
// What the program can still take: the system's available memory and free swap, and no more than its
// address-space limit leaves.
std::uint64_t AvailableMemoryBytes();
// Whether `points` points fit in what is available once `heldPoints` points' memory is given back.
bool FitsInMemory(long long points, long long heldPoints);
// "3.2 GB", "640 MB": a size as the messages name it.
std::string SizeText(std::uint64_t bytes);
// The one text of memory refused: the prescribed words, then what the cloud of `points` points
// needs (when a cloud was asked for) and what is free.
std::string OutOfMemoryText(std::optional<long long> points);

class PointBuffer {
 public:
  PointBuffer() = default;
  ~PointBuffer() { Free(); }
  PointBuffer(const PointBuffer&) = delete;
  PointBuffer& operator=(const PointBuffer&) = delete;

  // Room for n points (contents undefined); false, holding what it held, when it cannot be had.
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
