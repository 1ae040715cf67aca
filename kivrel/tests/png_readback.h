#pragma once
// Test helpers shared by the render and GUI tests: a temporary folder, and PNG files read back with
// libpng (an independent reader of what the program wrote).
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/png.h"

namespace kivrel::test {

using figures::test::TempDir;
using PngImage = figures::test::PngRows;  // raw big-endian bytes, top row first

inline bool read_png(const std::filesystem::path& file, PngImage& img) {
  auto rows = figures::test::readPngRows(file);
  if (rows) img = std::move(*rows);
  return rows.has_value();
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
