#pragma once
#include <cstdint>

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

// Linear congruential generator whose high bits give 15-bit values.
class LcgRandom15 final : public Random15 {
 public:
  void srand(unsigned seed) override { state_ = seed; }
  int rand() override {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7fffu);
  }

 private:
  std::uint32_t state_ = 1;
};

// The one generator of the running program.
Random15& program_random();

inline double uniform(Random15& rng) { return rng.rand() / 32768.0; }

}  // namespace kivrel
