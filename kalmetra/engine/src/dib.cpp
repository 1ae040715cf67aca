// Packed DIBs: their colour tables and the validating decoder.
#include "kalmetra/dib.h"

#include <new>
#include <stdexcept>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "imageio/dib.h"
#include "imageio/error.h"

namespace kalmetra {

std::uint16_t DibColorCount(std::span<const std::uint8_t> dib) {
  if (dib.size() < 4) return 0;
  const std::uint32_t size = ReadLE32(dib.data());
  unsigned bits;
  if (size == kDibInfoHeader) {
    if (dib.size() < kDibInfoHeader) return 0;
    const std::uint32_t used = ReadLE32(dib.data() + 32);
    if (used) return std::uint16_t(used);
    bits = ReadLE16(dib.data() + 14);
  } else {
    if (dib.size() < 12) return 0;
    bits = ReadLE16(dib.data() + 10);
  }
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

std::uint32_t DibPaletteSize(std::span<const std::uint8_t> dib) {
  if (dib.size() < 4) return 0;
  return std::uint32_t(DibColorCount(dib)) * (ReadLE32(dib.data()) == kDibInfoHeader ? 4u : 3u);
}

DecodedDib DecodeDib(std::span<const std::uint8_t> dib, std::size_t bitsOffset) {
  DecodedDib out;
  if (dib.size() < 12) {
    throw EngineError(kDibDamaged);
  }
  const std::uint32_t headerSize = ReadLE32(dib.data());
  std::int64_t width, height;
  int bits;
  if (headerSize == 12) {
    width = ReadLE16(dib.data() + 4);
    height = ReadLE16(dib.data() + 6);
    bits = ReadLE16(dib.data() + 10);
  } else if (headerSize >= kDibInfoHeader && headerSize <= dib.size()) {
    width = std::int32_t(ReadLE32(dib.data() + 4));
    height = std::int32_t(ReadLE32(dib.data() + 8));
    bits = ReadLE16(dib.data() + 14);
  } else {
    throw EngineError(kDibDamaged);
  }
  height = std::llabs(height);
  if (width <= 0 || height <= 0) {
    throw EngineError(kDibDamaged);
  }
  if (width > kMaxDibSide || height > kMaxDibSide || width * height > kMaxDibPixels) {
    throw EngineError(kDibTooLarge);
  }
  if (headerSize >= kDibInfoHeader) {
    // The colour table a header declares must exist, also where the rows are placed elsewhere.
    const std::uint64_t used = ReadLE32(dib.data() + 32);
    const std::uint64_t limit = bits <= 8 ? (std::uint64_t(1) << bits) : 256;
    if (used > limit || headerSize + 4 * used > dib.size()) {
      throw EngineError(kDibDamaged);
    }
  }
  if (bitsOffset != SIZE_MAX && bitsOffset > dib.size()) {
    throw EngineError(kDibDamaged);
  }
  try {
    out.bitmap = bitsOffset == SIZE_MAX ? imageio::decodeDib(dib) : imageio::decodeDib(dib, bitsOffset);
    out.bitCount = bits;
    // 5-6-5 pixels are written back as they came, so that saving loses nothing. The masks sit at
    // offset 40 both after a 40-byte header and inside the larger ones (where the decoder read them).
    const std::uint32_t compression = headerSize >= kDibInfoHeader ? ReadLE32(dib.data() + 16) : BI_RGB;
    if (bits == 16 && (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) &&
        dib.size() >= kDibInfoHeader + 12 && ReadLE32(dib.data() + 40) == 0xF800 &&
        ReadLE32(dib.data() + 44) == 0x07E0 && ReadLE32(dib.data() + 48) == 0x001F)
      out.bitCount = kBits565;
  } catch (const std::bad_alloc&) {
    throw;  // memory refused: the program says so, in one place
  } catch (const std::length_error&) {
    throw;
  } catch (const std::exception&) {
    throw EngineError(kDibDamaged);
  }
  if (out.bitmap.empty()) {
    throw EngineError(kDibDamaged);
  }
  return out;
}

}  // namespace kalmetra
