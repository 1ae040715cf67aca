#pragma once
// The encoders' view of a bitmap: one row as interleaved 8-bit red, green, blue.
#include <cstdint>

#include "paint/bitmap.h"

namespace imageio::detail {

inline void rgbSamples(const paint::Bitmap& bitmap, int y, std::uint8_t* out) {
  const std::uint32_t* rgb = bitmap.isIndexed() ? nullptr : bitmap.rgbRow(y);
  for (int x = 0; x < bitmap.width(); ++x) {
    const paint::Color c = rgb ? rgb[x] : bitmap.pixel(x, y);
    *out++ = paint::red(c);
    *out++ = paint::green(c);
    *out++ = paint::blue(c);
  }
}

}  // namespace imageio::detail
