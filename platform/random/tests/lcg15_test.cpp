#include "random/lcg15.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Source {
  virtual ~Source() = default;
  virtual int Next() = 0;
};

template <class G>
std::vector<int> draws(G& g, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(g.Next());
  return out;
}

}  // namespace

// The published first draws of both generators from seed 1: the C standard's portable example
// (next = next * 1103515245 + 12345; return next / 65536 % 32768) and the 214013 / 2531011 one.
TEST(Lcg15, KnownSequencesFromSeedOne) {
  rnd::Lcg15<1103515245u, 12345u> standard;
  EXPECT_EQ(draws(standard, 6), (std::vector<int>{16838, 5758, 10113, 17515, 31051, 5627}));
  rnd::Lcg15<214013u, 2531011u> other(1);
  EXPECT_EQ(draws(other, 6), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724}));
}

// Long runs from several seeds, reseeding included, against the formula in 64-bit arithmetic, and
// through a program's own interface.
TEST(Lcg15, LongRunsFollowTheFormula) {
  for (std::uint32_t seed : {0u, 1u, 12345u, 0x7fffffffu, 0xffffffffu}) {
    rnd::Lcg15<214013u, 2531011u> g(99);
    g.Seed(seed);
    rnd::Lcg15<1103515245u, 12345u, Source> s(seed);
    Source& via_interface = s;
    std::uint64_t a = seed, b = seed;
    for (int i = 0; i < 100000; ++i) {
      a = (a * 214013u + 2531011u) % (1ull << 32);
      b = (b * 1103515245u + 12345u) % (1ull << 32);
      ASSERT_EQ(g.Next(), static_cast<int>(a / 65536 % 32768)) << seed << " draw " << i;
      ASSERT_EQ(via_interface.Next(), static_cast<int>(b / 65536 % 32768)) << seed << " draw " << i;
    }
  }
}
