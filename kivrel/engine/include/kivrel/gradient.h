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
// The cosine whose arc cosine angle_at() gives, or false where it gives 0 without one.
bool angle_cosine(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz,
                  double& cosine);

// A colour ramp over [min, max] whose stops are a copy of the global list at construction.
class Gradient {
 public:
  Gradient(double min, double max);
  virtual ~Gradient() = default;
  Rgb color_at(double value) const;
  // color_at(angle_at(a, b, c)), bit for bit. The arc cosine is left out where the angle is
  // certainly no more than min: on a smooth orbit, most of them.
  Rgb color_at_angle(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy,
                     double cz) const;
  // The cosines in (min_cosine(), 1] are of angles that take the first stop.
  double min_cosine() const { return min_cosine_; }

  double min;
  double max;
  std::vector<Rgb> stops;

 private:
  // Cosines above this one are of angles below min by far more than the arc cosine's error.
  double min_cosine_;
};

}  // namespace kivrel
