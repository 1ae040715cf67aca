#pragma once
#include "kivrel/attractor.h"
#include "kivrel/gradient.h"

#include <vector>

namespace kivrel {

enum Method { Basic = 0, Smoke, Depth, Velocity, Angle, Circles, Squares, method_count };
extern const char* const method_names[method_count];

// Value range of the gradient a colouring method looks values up in.
Gradient make_gradient(const Attractor& a, int method);

struct Colour {
  double r, g, b, a;
};

inline constexpr int transient_steps = 1000;

// The colour of the kept point `next`, stepped from `current`, which was stepped from `previous`.
inline Rgb point_colour(int method, const Gradient& gradient, Rgb first, const Vec3& previous, const Vec3& current,
                        const Vec3& next) {
  switch (method) {
    case Basic:
    case Smoke: return first;
    case Depth: return gradient.color_at(next.z);
    case Velocity:
    case Circles:
    case Squares: return gradient.color_at(distance(next, current));
    case Angle:
      return gradient.color_at_angle(current.x, current.y, current.z, previous.x, previous.y, previous.z, next.x,
                                     next.y, next.z);
    default: return gradient.color_at(0.5);
  }
}

// Walks the trajectory from the start point, drops the transient and hands every kept point with its
// colour to the sink. The on-screen cloud and the off-screen render share this loop, so both colour
// the same points alike.
template <class Sink>
void walk_trajectory(const Attractor& a, int method, long long iterations, double alpha, Sink&& sink) {
  if (stops.empty()) stops.push_back(white);
  const Gradient gradient = make_gradient(a, method);
  const Rgb first = stops.front();
  const Params p = step_params(a.params);
  const int type = a.type;

  Vec3 current = start_point;
  Vec3 previous{0, 0, 0};
  const long long total = iterations + transient_steps;
  for (long long i = 0; i < total; ++i) {
    const Vec3 next = attractor_step(type, p, current);
    if (i >= transient_steps) {
      const Rgb c = point_colour(method, gradient, first, previous, current, next);
      sink(next, Colour{c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha});
    }
    previous = current;
    current = next;
  }
}

// Fills the on-screen arrays: three doubles per vertex, four per colour (alpha = opacity / 100).
// The arrays are emptied and reserved once for the whole cloud.
void generate_cloud(const Attractor& a, int method, long long iterations, double opacity, std::vector<double>& vertices,
                    std::vector<double>& colors);

}  // namespace kivrel
