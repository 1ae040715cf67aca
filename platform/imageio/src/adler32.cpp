#include "adler32.h"

#include <immintrin.h>
#include <zlib.h>

#include <algorithm>

namespace imageio::detail {
namespace {

constexpr std::uint64_t kBase = 65521;
// Blocks of 32 bytes between reductions: every lane's sum stays far below 2^32.
constexpr std::size_t kBlocksPerRound = 128;

[[gnu::target("avx2")]] inline std::uint64_t laneSum(__m256i v) {
  alignas(32) std::uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  std::uint64_t sum = 0;
  for (std::uint32_t l : lanes) sum += l;
  return sum;
}

// A round of k blocks adds sum(bytes) to s1 and, to s2, 32k * s1 and each byte times the number of
// bytes from it to the end: within its block 32 - j for byte j, and 32 for every block after it,
// which is 32 times the sum of the bytes before each block.
[[gnu::target("avx2")]] std::uint32_t adlerInLanes(const std::uint8_t* p, std::size_t n) {
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1), zero = _mm256_setzero_si256();
  std::uint64_t s1 = 1, s2 = 0;
  while (n >= 32) {
    const std::size_t blocks = std::min(n / 32, kBlocksPerRound);
    __m256i sums = zero, before = zero, weighted = zero;
    for (std::size_t i = 0; i < blocks; ++i, p += 32) {
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      before = _mm256_add_epi32(before, sums);
      sums = _mm256_add_epi32(sums, _mm256_sad_epu8(b, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(b, weights), ones));
    }
    n -= blocks * 32;
    s2 = (s2 + 32 * blocks * s1 + 32 * laneSum(before) + laneSum(weighted)) % kBase;
    s1 = (s1 + laneSum(sums)) % kBase;
  }
  for (; n > 0; --n) {
    s1 += *p++;
    s2 += s1;
  }
  return std::uint32_t((s2 % kBase) << 16 | (s1 % kBase));
}

}  // namespace

std::uint32_t adler32Of(const std::uint8_t* bytes, std::size_t n) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return adlerInLanes(bytes, n);
  return std::uint32_t(adler32_z(adler32(0L, nullptr, 0), bytes, n));
}

}  // namespace imageio::detail
