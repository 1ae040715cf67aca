#pragma once
// BMP files: a 14-byte file header followed by a packed DIB (see dib.h).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "imageio/dib.h"
#include "imageio/error.h"
#include "paint/bitmap.h"

namespace imageio {

constexpr std::size_t kBmpFileHeaderSize = 14;

struct BmpFileHeader {
  std::uint32_t fileSize = 0;  // bfSize as stored (other writers often leave it wrong; see decodeBmp)
  std::uint32_t offBits = 0;   // bfOffBits: start of the pixel rows from the start of the file
};

// The file header at the start of bytes, or nothing when fewer than 14 bytes are given or they do not
// start with "BM". Callers that find a BMP image embedded in a larger file use fileSize to know how
// far it reaches.
std::optional<BmpFileHeader> parseBmpFileHeader(std::span<const std::uint8_t> bytes);

// Decodes a whole BMP file image. bfSize is not trusted (the bytes present are); bfOffBits is checked
// against the headers and the data. Throws Error for anything damaged or unsupported.
paint::Bitmap decodeBmp(std::span<const std::uint8_t> file);
// Reads and decodes a BMP file; errors name the file.
paint::Bitmap readBmp(const std::filesystem::path& path);

// The BMP file image of a bitmap (bitCount as for encodeDib).
std::vector<std::uint8_t> encodeBmp(const paint::Bitmap& bitmap, int bitCount = 0);
// The BMP file image of a packed DIB with a 40-byte header: bfOffBits = 14 + 40 + masks + colour
// table, bfSize = bfOffBits + pixel data; for uncompressed DIBs biSizeImage is rewritten to the
// exact size of the rows. Throws Error for other header sizes or a block shorter than its header says.
std::vector<std::uint8_t> bmpFromPackedDib(std::span<const std::uint8_t> dib);

// encodeBmp written through saveFile (file.h): throws Error on any failure, leaving an existing file
// untouched.
void writeBmp(const std::filesystem::path& path, const paint::Bitmap& bitmap, int bitCount = 0);

}  // namespace imageio
