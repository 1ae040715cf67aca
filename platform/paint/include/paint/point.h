#pragma once
// One point type for pixel positions (int) and exact logical coordinates (double): a point or a
// vector, with the arithmetic of vectors. The operators compute each coordinate as written, so
// code that spelled the sums out by hand gets the same bits through them.

namespace paint {

template <typename T>
struct BasicPoint {
  T x = 0, y = 0;
  constexpr BasicPoint() = default;
  constexpr BasicPoint(T px, T py) : x(px), y(py) {}
  friend bool operator==(const BasicPoint&, const BasicPoint&) = default;
  friend constexpr BasicPoint operator+(BasicPoint a, BasicPoint b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr BasicPoint operator-(BasicPoint a, BasicPoint b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr BasicPoint operator*(T k, BasicPoint a) { return {k * a.x, k * a.y}; }
  friend constexpr BasicPoint operator*(BasicPoint a, T k) { return {a.x * k, a.y * k}; }
  friend constexpr BasicPoint operator/(BasicPoint a, T k) { return {a.x / k, a.y / k}; }
};

using Point = BasicPoint<int>;      // a pixel, or a position in logical units of a mapping
using PointD = BasicPoint<double>;  // a point or a vector in exact logical coordinates

}  // namespace paint
