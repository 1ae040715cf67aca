/*
 * Sizes point clouds against memory and holds their storage. The size helpers turn a point count
 * into bytes (kBytesPerPoint per point for memory, sizeof(Point4) for the buffer) and compare that
 * with physical memory or with AvailableMemoryBytes. SizeText and OutOfMemoryText turn those
 * numbers into user messages. PointBuffer maps its Point4 array anonymously, aligned up to a 2 MiB
 * huge page, and remembers the unaligned mapping so that Free can unmap it.
 */
#include "attract/point_buffer.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace attract {

namespace {
// 2 MiB, the huge page size used both for the alignment padding and for the madvise threshold in
// Reserve.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

std::uint64_t PointBufferBytes(long long points) {
  return points <= 0 ? 0 : static_cast<std::uint64_t>(points) * sizeof(Point4);
}

std::uint64_t PointMemoryBytes(long long points) {
  return points <= 0 ? 0 : static_cast<std::uint64_t>(points) * kBytesPerPoint;
}

bool IsLargePointCount(long long points) {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return false;
  // Large means more than a quarter of physical memory: with 16 GiB installed, any cloud needing
  // over 4 GiB.
  return PointMemoryBytes(points) > static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
}

std::uint64_t AvailableMemoryBytes() {
  // Starts unbounded, so when neither MemAvailable nor an address-space limit can be read, no size
  // is ruled out.
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
  if (std::FILE* f = std::fopen("/proc/meminfo", "re")) {
    std::uint64_t available = 0, swapFree = 0;
    bool known = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long kb = 0;
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) available = kb * 1024, known = true;
      else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) swapFree = kb * 1024;
    }
    std::fclose(f);
    // Free swap is counted as room as well.
    if (known) room = available + swapFree;
  }
  // under an address-space limit, what the mappings made so far leave of it
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    unsigned long long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "re")) {
      if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    // The first field of statm is the total mapped size in pages, so used counts reserved address
    // space, not only resident memory.
    const std::uint64_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // Clamped to 0 when the mappings already exceed the limit, rather than wrapping around.
    room = std::min<std::uint64_t>(room, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
  }
  return room;
}

bool FitsInMemory(long long points, long long heldPoints) {
  const std::uint64_t need = PointMemoryBytes(points), held = PointMemoryBytes(heldPoints);
  // Memory the held points already use counts as reusable: growing from 1e6 to 3e6 points needs
  // room only for 2e6 more, and shrinking always fits.
  return need <= held || need - held <= AvailableMemoryBytes();
}

std::string SizeText(std::uint64_t bytes) {
  char text[32];
  // 1.5e9 bytes gives "1.5 GB" and 2.5e8 gives "250 MB".
  if (bytes >= 1000000000) std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string OutOfMemoryText(std::optional<long long> points) {
  const std::string words = "Not enought memory! ", free = SizeText(AvailableMemoryBytes()) + " is free.";
  if (!points) return words + free;
  if (*points < 0) return words + "A cloud of " + std::to_string(*points) + " points cannot be held.";
  return words + std::to_string(*points) + " points need " + SizeText(PointMemoryBytes(*points)) + ", " + free;
}

bool PointBuffer::Reserve(std::size_t n) {
  // Kept unless it is too small or four times too large.
  if (m_points && n <= m_room && n >= m_room / 4) return true;
  // A request for 0 still maps one point, so a successful call always leaves a buffer.
  if (n == 0) n = 1;
  // Rejects counts whose byte size plus the huge-page padding would overflow size_t.
  if (n > (std::numeric_limits<std::size_t>::max() - 2 * kHugePage) / sizeof(Point4)) return false;
  const std::size_t bytes = n * sizeof(Point4);
  // Aligned to a huge page so the whole buffer can be backed by them.
  const std::size_t mapBytes = bytes + kHugePage;
  void* map = ::mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return false;  // what it holds stays
  // Old storage is released only after the new mapping succeeds; its contents are not copied over.
  Free();
  // Rounds the start up to the next 2 MiB boundary; the extra kHugePage mapped keeps all bytes
  // inside the mapping after the shift.
  const auto base = (reinterpret_cast<std::uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1);
  if (bytes >= kHugePage) ::madvise(reinterpret_cast<void*>(base), bytes, MADV_HUGEPAGE);
  m_map = map;
  m_mapBytes = mapBytes;
  m_points = reinterpret_cast<Point4*>(base);
  m_room = n;
  return true;
}

void PointBuffer::Free() {
  // Unmaps the original unaligned address and length, not m_points.
  if (m_map) ::munmap(m_map, m_mapBytes);
  m_map = nullptr;
  m_mapBytes = 0;
  m_points = nullptr;
  m_room = 0;
}

}  // namespace attract
