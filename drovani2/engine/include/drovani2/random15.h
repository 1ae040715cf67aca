#pragma once
// The generator that chooses a new document's first patch: a linear congruential generator with the
// C library's classic range 0..32767, so the choice formula (which assumes that range) holds on
// every platform.
#include <cstdint>
#include <ctime>

#include "random/lcg15.h"

namespace drovani2 {

using Random15 = rnd::Lcg15<1103515245u, 12345u>;

// The seed of a new document: seconds times minutes times 5000 of the local time.
inline std::uint32_t FirstPatchSeed(const std::tm& local) {
  return std::uint32_t(local.tm_sec) * std::uint32_t(local.tm_min) * 5000u;
}

}  // namespace drovani2
