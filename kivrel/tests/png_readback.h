#pragma once
// Test helpers shared by the render and GUI tests: a temporary folder, and PNG files read back with
// libpng (an independent reader of what the program wrote).
#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kivrel::test {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/kivrel-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

struct PngImage {
  int width = 0, height = 0, depth = 0, colour = 0;
  std::vector<std::vector<unsigned char>> rows;  // raw big-endian bytes, top row first
};

inline bool read_png(const std::filesystem::path& file, PngImage& img) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  img.width = png_get_image_width(png, info);
  img.height = png_get_image_height(png, info);
  img.depth = png_get_bit_depth(png, info);
  img.colour = png_get_color_type(png, info);
  img.rows.assign(img.height, std::vector<unsigned char>(png_get_rowbytes(png, info)));
  for (auto& r : img.rows) png_read_row(png, r.data(), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// A 16-bit RGB PNG as 16-bit values, rows top-first; false for any other kind of file.
inline bool read_png16(const std::filesystem::path& file, int& width, int& height,
                       std::vector<std::uint16_t>& samples) {
  PngImage img;
  if (!read_png(file, img) || img.depth != 16 || img.colour != PNG_COLOR_TYPE_RGB) return false;
  width = img.width;
  height = img.height;
  samples.clear();
  for (const auto& row : img.rows)
    for (std::size_t i = 0; i + 1 < row.size(); i += 2)
      samples.push_back(static_cast<std::uint16_t>(row[i] << 8 | row[i + 1]));
  return true;
}

}  // namespace kivrel::test
