#pragma once
// Packed device-independent bitmaps (a 40-byte info header, the colour table and bottom-up rows
// padded to 4 bytes, in one block) and their validating decoder. Every size and offset of a header
// is checked against the block before a pixel is read, so hostile input is refused, never trusted.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kalmetra/error.h"
#include "paint/bitmap.h"

namespace kalmetra {

using Dib = std::vector<std::uint8_t>;  // empty: no DIB

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

constexpr std::uint32_t kDibInfoHeader = 40;  // bytes of a BITMAPINFOHEADER

// What a refused picture is told with.
inline constexpr const char* kDibDamaged = "Obrázek je poškozený nebo jeho formát není podporován.";
inline constexpr const char* kDibTooLarge = "Obrázek je příliš velký.";

// Largest motif accepted from any outside source.
constexpr int kMaxDibSide = 16384;
constexpr std::int64_t kMaxDibPixels = std::int64_t(1) << 26;

// Number of colour-table entries of the DIB whose header starts the span (0 when too short).
std::uint16_t DibColorCount(std::span<const std::uint8_t> dib);
// Size of the colour table in bytes: 4 per entry for a 40-byte header, 3 for a 12-byte core one.
std::uint32_t DibPaletteSize(std::span<const std::uint8_t> dib);

// The bit count given for 16-bit pixels of 5-6-5 bits with their bit fields (16 alone is 5-5-5).
constexpr int kBits565 = 565;

struct DecodedDib {
  paint::Bitmap bitmap;  // Indexed1/4/8 with its colour table for up to 8 bits, else Rgb32
  int bitCount = 0;      // bits per pixel of the source (kBits565 for 5-6-5)
};

// Decodes a packed DIB. The pixel rows start at `bitsOffset` bytes into the block, or right after
// the header, the colour table and any masks when it is SIZE_MAX. Accepts core, 40-byte and
// larger headers, 1/4/8/16/24/32 bits, BI_RGB and BI_BITFIELDS, bottom-up and top-down rows.
// Throws EngineError for anything else.
DecodedDib DecodeDib(std::span<const std::uint8_t> dib, std::size_t bitsOffset);

// Little-endian helpers shared by the file parts.
inline std::uint16_t ReadLE16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t ReadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void PutLE16(std::vector<std::uint8_t>& o, std::uint16_t v) {
  o.push_back(std::uint8_t(v));
  o.push_back(std::uint8_t(v >> 8));
}
inline void PutLE32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(std::uint8_t(v >> (8 * i)));
}
inline void SetLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace kalmetra
