/*
 * Turns an attractor into flat arrays of points and RGBA colours for drawing, through
 * walk_trajectory, and picks the value range each colouring method's gradient spans.
 */
#include "kivrel/cloud.h"

namespace kivrel {

const char* const method_names[method_count] = {"Basic", "Smoke", "Depth", "Velocity", "Angle", "Circles", "Squares"};

Gradient make_gradient(const Attractor& a, int method) {
  switch (method) {
    case Depth: return Gradient(a.min_corner[2], a.max_corner[2]);
    case Velocity:
    case Circles:
    case Squares: return Gradient(0.1, a.max_step);
    case Angle: return Gradient(0.1, 3.14159);
    default: return Gradient(0, 1);
  }
}

void generate_cloud(const Attractor& a, int method, long long iterations, double opacity, std::vector<double>& vertices,
                    std::vector<double>& colors) {
  vertices.clear();
  colors.clear();
  if (iterations > 0) {
    vertices.reserve(static_cast<std::size_t>(iterations) * 3);
    colors.reserve(static_cast<std::size_t>(iterations) * 4);
  }
  // Opacity arrives as a percentage and is passed on as a fraction, so 50 becomes 0.5; both arrays
  // were emptied and reserved for every point.
  walk_trajectory(a, method, iterations, opacity / 100, [&](const Vec3& v, const Colour& c) {
    vertices.insert(vertices.end(), {v.x, v.y, v.z});
    colors.insert(colors.end(), {c.r, c.g, c.b, c.a});
  });
}

}  // namespace kivrel
