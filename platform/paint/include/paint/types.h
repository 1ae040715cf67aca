#pragma once
// Small value types shared by the raster device context and its users.
#include <cstdint>

#include "paint/point.h"

namespace paint {

// A colour as the documents store it: 0x00BBGGRR (red in the lowest byte).
using Color = std::uint32_t;

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
constexpr std::uint8_t red(Color c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t green(Color c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t blue(Color c) { return std::uint8_t((c >> 16) & 0xFF); }

// What pixel() answers for a point outside the bitmap or clip region.
constexpr Color kInvalidColor = 0xFFFFFFFFu;

constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kWhite = rgb(255, 255, 255);

struct Size {
  int cx = 0, cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Half-open rectangle: right and bottom are outside, as for GDI.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect intersect(const Rect& a, const Rect& b) {
  Rect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
         a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.empty()) return Rect{};
  return r;
}

}  // namespace paint
