#pragma once
#include <cstdint>
#include <vector>

namespace kivrel {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb white{255, 255, 255};

// The gradient stop list, rebuilt from the visible, set colour chips and read by both generators.
extern std::vector<Rgb> stops;

Rgb lerp_color(Rgb a, Rgb b, double t);

// Angle at b in the triangle a, b, c, in radians.
double angle_at(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz);

// A colour ramp over [min, max] whose stops are a copy of the global list at construction.
class Gradient {
 public:
  Gradient(double min, double max);
  virtual ~Gradient() = default;
  Rgb color_at(double value) const;

  double min;
  double max;
  std::vector<Rgb> stops;
};

}  // namespace kivrel
