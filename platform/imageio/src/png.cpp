#include "imageio/png.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "atomic_file.h"

namespace imageio {
namespace {

// Hands the caller's rows to libpng one at a time. Kept free of objects with destructors between
// setjmp and the calls that may longjmp back to it.
struct RowSource {
  int width = 0, height = 0, bitDepth = 8, colorType = PNG_COLOR_TYPE_RGB;
  const void* (*row)(const RowSource&, int y, std::vector<std::uint8_t>& scratch) = nullptr;
  const void* data = nullptr;
  std::size_t rowBytes = 0;
  RowOrder order = RowOrder::TopDown;
};

struct ErrorState {
  char message[256] = "unknown libpng error";
};

void onError(png_structp png, png_const_charp msg) {
  auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", msg);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Returns an empty string on success, libpng's message otherwise.
std::string encode(std::FILE* out, const RowSource& src, std::vector<std::uint8_t>& scratch) {
  ErrorState state;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return state.message;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(src.width), png_uint_32(src.height), src.bitDepth, src.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (src.bitDepth == 16) {
    // The 16-bit pictures are renders, mostly black with smooth clouds: unfiltered rows at a low level
    // deflate about three times faster than the default and into smaller files.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 2);
  }
  png_write_info(png, info);
  if (src.bitDepth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  for (int y = 0; y < src.height; ++y) png_write_row(png, static_cast<png_const_bytep>(src.row(src, y, scratch)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}

const void* bufferRow(const RowSource& src, int y, std::vector<std::uint8_t>&) {
  int r = src.order == RowOrder::TopDown ? y : src.height - 1 - y;
  return static_cast<const std::uint8_t*>(src.data) + std::size_t(r) * src.rowBytes;
}

const void* bitmapRow(const RowSource& src, int y, std::vector<std::uint8_t>& scratch) {
  const auto& bitmap = *static_cast<const paint::Bitmap*>(src.data);
  std::uint8_t* d = scratch.data();
  const std::uint32_t* rgb = bitmap.isIndexed() ? nullptr : bitmap.rgbRow(y);
  for (int x = 0; x < src.width; ++x) {
    paint::Color c = rgb ? rgb[x] : bitmap.pixel(x, y);
    *d++ = paint::red(c);
    *d++ = paint::green(c);
    *d++ = paint::blue(c);
  }
  return scratch.data();
}

const void* greyBitmapRow(const RowSource& src, int y, std::vector<std::uint8_t>& scratch) {
  const auto& bitmap = *static_cast<const paint::Bitmap*>(src.data);
  const std::uint32_t* rgb = bitmap.isIndexed() ? nullptr : bitmap.rgbRow(y);
  for (int x = 0; x < src.width; ++x) scratch[std::size_t(x)] = paint::red(rgb ? rgb[x] : bitmap.pixel(x, y));
  return scratch.data();
}

bool allGrey(const paint::Bitmap& bitmap) {
  auto grey = [](paint::Color c) { return paint::red(c) == paint::green(c) && paint::green(c) == paint::blue(c); };
  if (bitmap.isIndexed()) return std::all_of(bitmap.palette().begin(), bitmap.palette().end(), grey);
  return std::all_of(bitmap.rgbPixels().begin(), bitmap.rgbPixels().end(), grey);
}

void write(const std::filesystem::path& path, const RowSource& src) {
  if (src.width <= 0 || src.height <= 0) throw Error("Cannot write an empty picture to '" + path.string() + "'");
  std::vector<std::uint8_t> scratch(std::size_t(src.width) * 3);
  detail::AtomicFile file(path);
  std::string err = encode(file.file(), src, scratch);
  if (!err.empty()) {
    if (std::ferror(file.file())) file.fail(errno ? errno : EIO);
    file.fail(err);
  }
  file.commit();
}

void checkBuffer(std::size_t have, int width, int height, int channels) {
  if (width > 0 && height > 0 && have < std::size_t(width) * std::size_t(height) * std::size_t(channels))
    throw std::invalid_argument("PNG writer: the sample buffer is smaller than the picture");
}

}  // namespace

void writePng(const std::filesystem::path& path, const paint::Bitmap& bitmap) {
  RowSource src;
  src.width = bitmap.width();
  src.height = bitmap.height();
  src.row = bitmapRow;
  src.data = &bitmap;
  write(path, src);
}

void writePngGreyOrRgb(const std::filesystem::path& path, const paint::Bitmap& bitmap) {
  RowSource src;
  src.width = bitmap.width();
  src.height = bitmap.height();
  const bool grey = allGrey(bitmap);
  src.colorType = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
  src.row = grey ? greyBitmapRow : bitmapRow;
  src.data = &bitmap;
  write(path, src);
}

void writePng8(const std::filesystem::path& path, int width, int height, int channels,
               std::span<const std::uint8_t> samples, RowOrder order) {
  if (channels != 3 && channels != 4) throw std::invalid_argument("PNG writer: channels must be 3 or 4");
  checkBuffer(samples.size(), width, height, channels);
  RowSource src;
  src.width = width;
  src.height = height;
  src.colorType = channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  src.row = bufferRow;
  src.data = samples.data();
  src.rowBytes = std::size_t(width) * std::size_t(channels);
  src.order = order;
  write(path, src);
}

void writePng16(const std::filesystem::path& path, int width, int height, std::span<const std::uint16_t> samples,
                RowOrder order) {
  checkBuffer(samples.size(), width, height, 3);
  RowSource src;
  src.width = width;
  src.height = height;
  src.bitDepth = 16;
  src.row = bufferRow;
  src.data = samples.data();
  src.rowBytes = std::size_t(width) * 3 * sizeof(std::uint16_t);
  src.order = order;
  write(path, src);
}

}  // namespace imageio
