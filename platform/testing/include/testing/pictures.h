#pragma once
// Pictures read back with independent readers (libpng, libjpeg, libtiff) from what the programs wrote,
// and vector pages rendered by independent renderers (ghostscript, rsvg-convert).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "paint/bitmap.h"

namespace figures::test {

// 8-bit RGB pixels, rows top down; empty when the file could not be read. `components` is what the
// file stores per pixel (1 for grey, 3 for colour; a PNG's alpha not counted).
struct RgbImage {
  int width = 0, height = 0, components = 0;
  std::vector<std::uint8_t> rgb;
  bool empty() const { return rgb.empty(); }
  bool grey() const { return components == 1; }
  const std::uint8_t* at(int x, int y) const {
    return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
  }
};
RgbImage readPngRgb(const std::filesystem::path& path);
RgbImage readJpegRgb(const std::filesystem::path& path);
RgbImage readTiffRgb(const std::filesystem::path& path);

// The file's rows exactly as stored (no transformation: 16-bit samples big-endian), with its bit depth
// and colour type (PNG_COLOR_TYPE_*).
struct PngRows {
  int width = 0, height = 0, depth = 0, colour = 0;
  std::vector<std::vector<std::uint8_t>> rows;
};
std::optional<PngRows> readPngRows(const std::filesystem::path& path);

// A 16-bit RGB PNG as 16-bit values, rows top down; empty for any other kind of file.
struct Rgb16Image {
  int width = 0, height = 0;
  std::vector<std::uint16_t> samples;
  bool empty() const { return samples.empty(); }
};
Rgb16Image readPng16Rgb(const std::filesystem::path& path);

// The same pictures as paint bitmaps; an empty bitmap when unreadable.
paint::Bitmap toBitmap(const RgbImage& image);
paint::Bitmap readPng(const std::filesystem::path& path);
paint::Bitmap readJpeg(const std::filesystem::path& path);
paint::Bitmap readTiff(const std::filesystem::path& path);

// A PostScript file and an SVG file of an A4 page rendered at dpi (72 unless told), antialiased, by
// ghostscript and by rsvg-convert into stem-ps.png and stem-svg.png; run is how the caller runs a
// shell command (0 for success). True when both rendered at the page's size.
template <class Run>
bool renderVectorPages(const std::string& ps, const std::string& svg, const std::string& stem, Run run,
                       paint::Bitmap& fromPs, paint::Bitmap& fromSvg, int dpi = 72) {
  const std::string w = std::to_string((595 * dpi + 36) / 72), h = std::to_string((842 * dpi + 36) / 72);
  if (run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r" + std::to_string(dpi) +
          " -dGraphicsAlphaBits=4 -sPAPERSIZE=a4 -sOutputFile=" + stem + "-ps.png " + ps) != 0 ||
      run("rsvg-convert -w " + w + " -h " + h + " -b white -o " + stem + "-svg.png " + svg) != 0)
    return false;
  fromPs = readPng(stem + "-ps.png");
  fromSvg = readPng(stem + "-svg.png");
  return fromPs.width() == std::stoi(w) && fromSvg.width() == fromPs.width() && fromPs.height() == fromSvg.height();
}

}  // namespace figures::test
