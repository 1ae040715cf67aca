#pragma once
// The programs' 15-bit random draws. Their formulas assume the C library's classic range 0..32767,
// which glibc's rand() does not keep, so each program carries a linear congruential generator of its
// own constants instead.
#include <cstdint>

namespace rnd {

struct NoBase {};

// state := state * Multiplier + Increment (mod 2^32); a draw is bits 16..30 of the new state. Base
// lets a program make it one implementation of its own random-source interface (Next() overrides).
template <std::uint32_t Multiplier, std::uint32_t Increment, class Base = NoBase>
class Lcg15 : public Base {
 public:
  static constexpr int kMax = 32767;
  explicit Lcg15(std::uint32_t seed = 1) : state_(seed) {}
  void Seed(std::uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * Multiplier + Increment;
    return static_cast<int>((state_ >> 16) & 0x7fffu);
  }

 private:
  std::uint32_t state_;
};

}  // namespace rnd
