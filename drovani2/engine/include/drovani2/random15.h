#pragma once
// The generator that chooses a new document's first patch: a linear congruential generator with the
// C library's classic range 0..32767, so the choice formula (which assumes that range) holds on
// every platform.
#include <cstdint>
#include <ctime>

namespace drovani2 {

class Random15 {
 public:
  static constexpr int kMax = 32767;
  explicit Random15(std::uint32_t seed = 1) : m_state(seed) {}
  void Seed(std::uint32_t seed) { m_state = seed; }
  int Next() {
    m_state = m_state * 1103515245u + 12345u;
    return int((m_state >> 16) & 0x7FFFu);
  }

 private:
  std::uint32_t m_state;
};

// The seed of a new document: seconds times minutes times 5000 of the local time.
inline std::uint32_t FirstPatchSeed(const std::tm& local) {
  return std::uint32_t(local.tm_sec) * std::uint32_t(local.tm_min) * 5000u;
}

}  // namespace drovani2
