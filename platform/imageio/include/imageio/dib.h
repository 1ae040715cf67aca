#pragma once
// Packed device-independent bitmaps: an information header (12, 40, 52, 56, 108 or 124 bytes), the
// colour masks where the header's compression asks for them, the colour table and the pixel rows
// (bottom-up unless the height is negative, each row padded to 4 bytes), all in one block. This is
// the form of the clipboard and the body of a BMP file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imageio/error.h"
#include "paint/bitmap.h"

namespace imageio {

// Pictures larger than this in either direction are refused by the readers.
constexpr int kMaxDimension = 30000;

// Decodes a packed DIB. bitsOffset is where the pixel rows start inside dib; without it they follow
// the colour table directly. Every field is checked against the bytes present; a damaged or hostile
// block throws Error. Indexed images (1, 4, 8 bits, RLE4, RLE8) become indexed bitmaps with their
// colour table (padded with black to 2^bits entries so that any index is valid); 16, 24 and 32-bit
// images become Rgb32 bitmaps (alpha is dropped).
paint::Bitmap decodeDib(std::span<const std::uint8_t> dib, std::optional<std::size_t> bitsOffset = {});

// Encodes a bitmap as a packed DIB with a 40-byte header, BI_RGB, bottom-up rows. bitCount 0 keeps
// the bitmap's own depth (indexed bitmaps keep their depth and colour table, Rgb32 is written with 24
// bits); 24 or 32 write true colour whatever the source. The colour table of an indexed bitmap has
// 2^bits entries and biClrUsed is 0; biSizeImage holds the size of the rows.
std::vector<std::uint8_t> encodeDib(const paint::Bitmap& bitmap, int bitCount = 0);

// Little-endian field access for callers that inspect DIB and BMP headers themselves.
inline std::uint16_t loadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t loadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void storeU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void storeU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace imageio
