/*
 * Maps values, and the angle at a point between two others, to colours blended between evenly
 * spaced stops. angle_cosine finds the cosine by the law of cosines, angle_at turns it into an
 * angle, and color_at_angle skips the arc cosine for angles surely below min.
 */
#include "kivrel/gradient.h"
#include "arc_cosine.h"

#include <cmath>

namespace kivrel {

std::vector<Rgb> stops;

Rgb lerp_color(Rgb a, Rgb b, double t) {
  // Written as !(t > 0) so a NaN t also gives a.
  if (!(t > 0)) return a;
  if (t >= 1) return b;
  auto mix = [t](std::uint8_t u, std::uint8_t v) { return static_cast<std::uint8_t>((1 - t) * u + t * v); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

bool angle_cosine(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz,
                  double& cosine) {
  auto dist = [](double px, double py, double pz, double qx, double qy, double qz) {
    return std::sqrt((px - qx) * (px - qx) + (py - qy) * (py - qy) + (pz - qz) * (pz - qz));
  };
  const double ab = dist(ax, ay, az, bx, by, bz);
  const double bc = dist(bx, by, bz, cx, cy, cz);
  const double ac = dist(ax, ay, az, cx, cy, cz);
  // Rounding can break the triangle inequality, and the cosine could then leave [-1, 1].
  if (bc > ab + ac || ab + bc < ac || ac + bc < ab) return false;
  const double denominator = 2 * ab * bc;
  // Zero when a or c coincides with b.
  if (denominator == 0) return false;
  // Cosine of the angle at b: a=(1,0,0), b=origin, c=(0,1,0) gives ab=bc=1, ac²=2, so (1+1-2)/2 =
  // 0, a right angle.
  cosine = (ab * ab + bc * bc - ac * ac) / denominator;
  return true;
}

double angle_at(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz) {
  double cosine;
  return angle_cosine(ax, ay, az, bx, by, bz, cx, cy, cz, cosine) ? detail::arc_cosine(cosine) : 0;
}

// The arc cosine and the cosine are both within a few units in the last place, and a cosine 1e-9
// above cos(min) is of an angle at least 1e-9 below min; above 1 the arc cosine is no number.
Gradient::Gradient(double min_value, double max_value)
    : min(min_value),
      max(max_value),
      stops(kivrel::stops),
      min_cosine_(min_value > 0 && min_value < 3 ? std::cos(min_value) + 1e-9 : 2) {}

Rgb Gradient::color_at_angle(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy,
                             double cz) const {
  double cosine;
  if (!angle_cosine(ax, ay, az, bx, by, bz, cx, cy, cz, cosine)) return color_at(0);
  // Above min_cosine_ the angle lies below min, where color_at would return the first stop anyway.
  if (cosine > min_cosine_ && cosine <= 1 && !stops.empty()) return stops.front();
  return color_at(detail::arc_cosine(cosine));
}

Rgb Gradient::color_at(double v) const {
  const std::size_t n = stops.size();
  if (n == 0 || std::isnan(v)) return {0, 0, 0};
  if (n == 1 || v <= min || min == max) return stops.front();
  if (v >= max) return stops.back();
  // Four stops over [0, 3] give seg = 1; v = 2.5 gives k = 2 and t = 0.5, halfway from stops[2] to
  // stops[3].
  const double seg = (max - min) / static_cast<double>(n - 1);
  std::size_t k = static_cast<std::size_t>((v - min) / seg);
  // Rounding can push k past the last segment.
  if (k > n - 2) k = n - 2;
  const double t = ((v - min) - static_cast<double>(k) * seg) / seg;
  return lerp_color(stops[k], stops[k + 1], t);
}

}  // namespace kivrel
