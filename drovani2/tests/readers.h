#pragma once
// Independent readers of the exported pictures (libpng, libjpeg, libtiff; ghostscript and
// rsvg-convert for the vector files) into paint bitmaps.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "paint/bitmap.h"
#include "testing/png.h"

namespace drovani2::test {

inline paint::Bitmap fromRgb(int w, int h, const std::vector<std::uint8_t>& rgb) {
  paint::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
      b.setPixel(x, y, paint::rgb(rgb[i], rgb[i + 1], rgb[i + 2]));
    }
  return b;
}

inline paint::Bitmap readPng(const std::string& path) {
  const figures::test::RgbImage img = figures::test::readPngRgb(path);
  return img.empty() ? paint::Bitmap() : fromRgb(img.width, img.height, img.rgb);
}

inline paint::Bitmap readJpeg(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = int(cinfo.output_width), h = int(cinfo.output_height);
  std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb.data() + std::size_t(cinfo.output_scanline) * std::size_t(w) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return fromRgb(w, h, rgb);
}

inline paint::Bitmap readTiff(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return {};
  std::uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> raster(std::size_t(w) * h);
  paint::Bitmap b;
  if (TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    b = paint::Bitmap(int(w), int(h));
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t v = raster[std::size_t(y) * w + x];
        b.setPixel(int(x), int(y), paint::rgb(TIFFGetR(v), TIFFGetG(v), TIFFGetB(v)));
      }
  }
  TIFFClose(t);
  return b;
}

// A PostScript file and an SVG file of an A4 page rendered at dpi (72 unless told), antialiased, by
// ghostscript and by rsvg-convert; run is how the caller runs a shell command (0 for success).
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

// Pixels not white in a, in b, and in one of them only.
struct Ink {
  long a = 0, b = 0, oneOnly = 0;
};
inline Ink inkOf(const paint::Bitmap& a, const paint::Bitmap& b) {
  Ink ink;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const bool p = (a.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF, q = (b.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
      ink.a += p, ink.b += q, ink.oneOnly += p != q;
    }
  return ink;
}

// Pixels not white in a, and pixels where a channel of a and b differs by more than 128: the two
// renderers differ only in the antialiasing of edges and of hairlines (ghostscript draws a 0.1-point
// line a pixel wide), while a figure half a point off leaves far more such pixels.
inline std::pair<long, long> inkedAndFar(const paint::Bitmap& a, const paint::Bitmap& b) {
  long inked = 0, far = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const paint::Color p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(paint::red(p) - paint::red(q)), std::abs(paint::green(p) - paint::green(q)),
                              std::abs(paint::blue(p) - paint::blue(q))});
      far += d > 128;
      inked += (p & 0xFFFFFF) != 0xFFFFFF;
    }
  return {inked, far};
}

}  // namespace drovani2::test
