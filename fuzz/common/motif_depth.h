#pragma once
// Which 16-bit pictures Kalmetra's motif writer gives back pixel for pixel.
#include <cstdint>
#include <span>

namespace fuzz {

// For a packed DIB: true unless it has 16-bit pixels that the motif writer cannot keep. The writer
// knows 5-5-5 pixels and 5-6-5 ones, which it recognises by the masks at offset 40 (after a 40-byte
// header or inside a larger one); other masks have levels neither holds, so only a near picture
// comes back, by design.
inline bool motifKeepsExactly(std::span<const std::uint8_t> dib) {
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(dib[at]) | std::uint32_t(dib[at + 1]) << 8 | std::uint32_t(dib[at + 2]) << 16 |
           std::uint32_t(dib[at + 3]) << 24;
  };
  if (dib.size() < 52) return true;  // no 16-bit picture with masks is read from less
  const std::uint32_t header = u32(0), compression = u32(16);
  const unsigned bits = unsigned(dib[14]) | unsigned(dib[15]) << 8;
  if (header < 40 || bits != 16 || compression == 0) return true;  // plain 16 bits are 5-5-5
  const bool is555 = u32(40) == 0x7C00 && u32(44) == 0x03E0 && u32(48) == 0x001F;
  const bool is565 = u32(40) == 0xF800 && u32(44) == 0x07E0 && u32(48) == 0x001F;
  return is555 || is565;
}

}  // namespace fuzz
