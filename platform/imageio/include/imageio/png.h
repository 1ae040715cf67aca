#pragma once
// PNG writers over libpng. Every writer writes a temporary file beside the target and renames it over
// the target only when everything was written; any failure (libpng's own errors, disk full, a folder
// that does not exist) throws Error and leaves an existing file untouched.
#include <cstdint>
#include <filesystem>
#include <span>

#include "imageio/error.h"
#include "paint/bitmap.h"

namespace imageio {

enum class RowOrder { TopDown, BottomUp };  // order of the rows in the caller's buffer

// 8-bit RGB picture of a bitmap (indexed bitmaps are resolved through their colour table).
void writePng(const std::filesystem::path& path, const paint::Bitmap& bitmap);
// The same as it is: 8-bit grey when every pixel has equal red, green and blue, 8-bit RGB otherwise.
void writePngGreyOrRgb(const std::filesystem::path& path, const paint::Bitmap& bitmap);
// 8 bits per sample, interleaved RGB (channels 3) or RGBA (channels 4), rows tightly packed.
void writePng8(const std::filesystem::path& path, int width, int height, int channels,
               std::span<const std::uint8_t> samples, RowOrder order = RowOrder::TopDown);
// 16 bits per sample RGB, samples in the machine's byte order, rows tightly packed.
void writePng16(const std::filesystem::path& path, int width, int height, std::span<const std::uint16_t> samples,
                RowOrder order = RowOrder::TopDown);

}  // namespace imageio
