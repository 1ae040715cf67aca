#pragma once
// PNG files read back with libpng, an independent reader of what the programs write.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace figures::test {

// 8-bit RGB pixels, rows top down; empty when the file could not be read.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool empty() const { return rgb.empty(); }
  const std::uint8_t* at(int x, int y) const {
    return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
  }
};
RgbImage readPngRgb(const std::filesystem::path& path);

// The file's rows exactly as stored (no transformation: 16-bit samples big-endian), with its bit depth
// and colour type (PNG_COLOR_TYPE_*).
struct PngRows {
  int width = 0, height = 0, depth = 0, colour = 0;
  std::vector<std::vector<std::uint8_t>> rows;
};
std::optional<PngRows> readPngRows(const std::filesystem::path& path);

}  // namespace figures::test
