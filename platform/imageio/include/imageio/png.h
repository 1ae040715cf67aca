#pragma once
// PNG encoders over libpng and zlib. The encoders return the file's bytes (or hand them to a sink);
// the writers put them on disk through saveFile (file.h), so that any failure (libpng's own errors, disk full, a folder
// that does not exist) throws Error and leaves an existing file untouched.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "imageio/error.h"
#include "imageio/file.h"
#include "paint/bitmap.h"

namespace imageio {

enum class RowOrder { TopDown, BottomUp };  // order of the rows in the caller's buffer

// 8-bit RGB picture of a bitmap (indexed bitmaps are resolved through their colour table).
std::vector<std::uint8_t> encodePng(const paint::Bitmap& bitmap);
// The same as it is: 8-bit grey when every pixel has equal red, green and blue, 8-bit RGB otherwise.
std::vector<std::uint8_t> encodePngGreyOrRgb(const paint::Bitmap& bitmap);
// 8 bits per sample, interleaved RGB (channels 3) or RGBA (channels 4), rows tightly packed.
std::vector<std::uint8_t> encodePng8(int width, int height, int channels, std::span<const std::uint8_t> samples,
                                     RowOrder order = RowOrder::TopDown);
// 16 bits per sample RGB, samples in the machine's byte order, rows tightly packed. Large pictures
// are compressed on every CPU the process may use, in blocks of rows of a fixed size, so that the
// bytes depend on the samples alone.
std::vector<std::uint8_t> encodePng16(int width, int height, std::span<const std::uint16_t> samples,
                                      RowOrder order = RowOrder::TopDown);
// The same bytes handed to sink in order, so that a large file is not joined in memory.
void encodePng16(int width, int height, std::span<const std::uint16_t> samples, RowOrder order, const ByteSink& sink);

// Makes row y (0 at the top) of a 16-bit RGB picture: width x 3 samples in the machine's byte order.
// A large picture's rows are asked for on several threads at once, each row once.
using Png16Rows = std::function<void(int y, std::uint16_t* samples)>;
// The same bytes as encodePng16 of the whole picture, its rows made as they are compressed, so that
// the samples are never held whole.
void encodePng16(int width, int height, const Png16Rows& rows, const ByteSink& sink);

// The encoders above, written to path.
void writePng(const std::filesystem::path& path, const paint::Bitmap& bitmap);
void writePngGreyOrRgb(const std::filesystem::path& path, const paint::Bitmap& bitmap);
void writePng8(const std::filesystem::path& path, int width, int height, int channels,
               std::span<const std::uint8_t> samples, RowOrder order = RowOrder::TopDown);
void writePng16(const std::filesystem::path& path, int width, int height, std::span<const std::uint16_t> samples,
                RowOrder order = RowOrder::TopDown);
void writePng16(const std::filesystem::path& path, int width, int height, const Png16Rows& rows);

}  // namespace imageio
