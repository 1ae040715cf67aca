/*
 * Reads PNG files with libpng in two ways. The simplified API converts any PNG to 8-bit RGB, and
 * the classic API returns the rows exactly as stored, together with their bit depth and colour
 * type. Either way the result is empty when the file cannot be opened or decoded.
 */
#include "testing/png.h"

#include <png.h>

#include <cstdio>

namespace figures::test {

RgbImage readPngRgb(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // If decoding fails partway, the partly filled buffer is dropped and an empty image is returned.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  out.width = int(image.width);
  out.height = int(image.height);
  return out;
}

std::optional<PngRows> readPngRows(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  PngRows out;
  // Any later libpng error jumps back into this branch, which frees both structs and also closes
  // the file.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return std::nullopt;
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  out.depth = png_get_bit_depth(png, info);
  out.colour = png_get_color_type(png, info);
  png_bytepp rows = png_get_rows(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // Rows are copied before png_destroy_read_struct frees the memory they point into.
  for (int y = 0; y < out.height; ++y) out.rows.emplace_back(rows[y], rows[y] + rowBytes);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

}  // namespace figures::test
