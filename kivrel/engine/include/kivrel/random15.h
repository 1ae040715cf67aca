#pragma once
#include "random/lcg15.h"

namespace kivrel {

// The search draws u = rand() / 32768 and relies on rand() covering 0..32767 exactly. glibc's rand()
// reaches 2^31 - 1, so the program carries its own 15-bit generator with srand/rand semantics; tests
// substitute scripted sequences through the same interface.
class Random15 {
 public:
  static constexpr int max_value = 32767;
  virtual ~Random15() = default;
  virtual void srand(unsigned seed) = 0;
  virtual int rand() = 0;
};

class LcgRandom15 final : public Random15 {
 public:
  void srand(unsigned seed) override { lcg_.Seed(seed); }
  int rand() override { return lcg_.Next(); }

 private:
  rnd::Lcg15<214013u, 2531011u> lcg_;
};

// The one generator of the running program.
Random15& program_random();

inline double uniform(Random15& rng) { return rng.rand() / 32768.0; }

}  // namespace kivrel
