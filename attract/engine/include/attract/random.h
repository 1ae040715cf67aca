#pragma once
// The finder's one source of random draws: integers 0..32767, the range the letter and sample
// scalings (25/32767, 1/32767) assume. Tests inject their own sequences.

#include "random/lcg15.h"

namespace attract {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual int Next() = 0;  // 0..32767
};

// Linear congruential generator with 15-bit results (the portable one of the C standard's
// example), independent of the C library's rand() and its range.
using Rand15 = rnd::Lcg15<1103515245u, 12345u, RandomSource>;

}  // namespace attract
