#pragma once
// In-memory pixel buffers: 32-bit colour (the "screen" format) or indexed 1/4/8 bits with a colour
// table. Monochrome bitmaps are Indexed1 with the table {black, white}.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "paint/types.h"

namespace paint {

enum class PixelFormat { Rgb32, Indexed1, Indexed4, Indexed8 };

class Bitmap {
 public:
  Bitmap() = default;
  // All pixels start as 0 (black, or colour-table entry 0). Throws std::bad_alloc or
  // std::length_error for sizes that cannot be held.
  Bitmap(int width, int height, PixelFormat format = PixelFormat::Rgb32);
  static Bitmap mono(int width, int height);  // Indexed1, table {black, white}

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  PixelFormat format() const { return format_; }
  int bitsPerPixel() const;  // 32, 1, 4 or 8
  bool isIndexed() const { return format_ != PixelFormat::Rgb32; }
  // A monochrome bitmap: Indexed1 with the table {black, white}. Blits convert to and from it by the
  // background and text colours.
  bool isMono() const;

  // Colour table of an indexed bitmap (2, 16 or 256 entries at most; a new indexed bitmap has a
  // grey ramp). setPalette cuts a longer table and is ignored on Rgb32.
  const std::vector<Color>& palette() const { return palette_; }
  void setPalette(std::vector<Color> palette);

  // Colour of a pixel (through the palette for indexed bitmaps); kInvalidColor outside.
  Color pixel(int x, int y) const;
  // Sets a pixel; on an indexed bitmap the nearest palette entry is stored. Ignored outside.
  void setPixel(int x, int y, Color c);

  // Raw access. Rgb32: one Color (0x00BBGGRR) per pixel; indexed: one palette index byte per pixel
  // (whatever the depth). Rows are top-down and tightly packed: row y starts at y * width().
  std::uint32_t* rgbRow(int y) { return rgb_.data() + std::size_t(y) * std::size_t(width_); }
  const std::uint32_t* rgbRow(int y) const { return rgb_.data() + std::size_t(y) * std::size_t(width_); }
  std::uint8_t* indexRow(int y) { return index_.data() + std::size_t(y) * std::size_t(width_); }
  const std::uint8_t* indexRow(int y) const { return index_.data() + std::size_t(y) * std::size_t(width_); }
  std::span<std::uint32_t> rgbPixels() { return rgb_; }
  std::span<const std::uint32_t> rgbPixels() const { return rgb_; }
  std::span<std::uint8_t> indexPixels() { return index_; }
  std::span<const std::uint8_t> indexPixels() const { return index_; }

  // The palette entry nearest to c (squared RGB distance, first of equals); 0 on Rgb32.
  std::uint8_t nearestIndex(Color c) const;

  void fill(Color c);
  // A 32-bit copy of this bitmap (indexed pixels resolved through the palette).
  Bitmap toRgb32() const;

  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  int width_ = 0, height_ = 0;
  PixelFormat format_ = PixelFormat::Rgb32;
  std::vector<std::uint32_t> rgb_;
  std::vector<std::uint8_t> index_;
  std::vector<Color> palette_;
};

}  // namespace paint
