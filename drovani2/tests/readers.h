#pragma once
// Independent readers of the exported pictures (libpng, libjpeg, libtiff) into paint bitmaps.
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "paint/bitmap.h"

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
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
  img.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return {};
  return fromRgb(int(img.width), int(img.height), rgb);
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

}  // namespace drovani2::test
