#pragma once
#include "kivrel/random15.h"

#include <array>
#include <cmath>
#include <ctime>
#include <vector>

namespace kivrel {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline double distance(double ax, double ay, double az, double bx, double by, double bz) {
  const double dx = ax - bx, dy = ay - by, dz = az - bz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
inline double distance(const Vec3& a, const Vec3& b) { return distance(a.x, a.y, a.z, b.x, b.y, b.z); }

constexpr int system_count = 6;
extern const char* const system_names[system_count];

// The one current attractor.
struct Attractor {
  int type = 0;
  std::array<double, 3> max_corner{};
  std::array<double, 3> min_corner{};
  std::array<double, 3> center{};
  std::vector<double> params;
  bool valid = false;
  double max_step = 0;
  int tries = 0;
  int fixed_rejects = 0;
  int unbounded_rejects = 0;
  int neutral_rejects = 0;
  int negative_rejects = 0;
  double max_separation = 0;
  double min_separation = 0;
};

// Parameters as the step reads them: a list shorter than five reads as zeros, so a step never reads
// past the record's list.
using Params = std::array<double, 5>;
inline Params step_params(const std::vector<double>& list) {
  Params p{};
  for (std::size_t i = 0; i < p.size() && i < list.size(); ++i) p[i] = list[i];
  return p;
}

inline bool known_system(int type) { return type >= 0 && type < system_count; }

// One step of a system; every new coordinate uses only the old point. An unknown system leaves the
// point where it is.
inline Vec3 attractor_step(int type, const Params& p, const Vec3& v) {
  const double x = v.x, y = v.y, z = v.z;
  switch (type) {
    case 0:  // Lorenz, Euler step dT = p3
      return {x + (y - x) * p[0] * p[3], y + ((p[1] - z) * x - y) * p[3], z + (x * y - p[2] * z) * p[3]};
    case 1:  // Lorenz-84, Euler step dT = p4
      return {x + (p[0] * p[2] - (p[0] * x + y * y + z * z)) * p[4], y + (x * y - y - p[1] * x * z + p[3]) * p[4],
              z + (x * z + p[1] * x * y - z) * p[4]};
    case 2:  // Polynomial
      return {p[0] + y - y * z, p[1] + z - z * x, p[2] + x - x * y};
    case 3:  // Pickover
      return {std::sin(p[0] * y) - z * std::cos(p[1] * x), z * std::sin(p[2] * x) - std::cos(p[3] * y), std::sin(x)};
    case 4:  // Clifford
      return {std::sin(p[0] * y) + p[2] * std::cos(p[0] * x), std::sin(p[1] * z) + p[3] * std::cos(p[1] * y),
              std::sin(p[2] * x) + p[0] * std::cos(p[2] * z)};
    case 5:  // Ikeda: z carries the angle into the next step
      return {p[0] + p[1] * (x * std::cos(z) - y * std::sin(z)), p[1] * (x * std::sin(z) + y * std::cos(z)),
              p[2] - p[3] / (1 + x * x + y * y)};
    default: return v;
  }
}

inline Vec3 attractor_step(int type, const std::vector<double>& params, const Vec3& v) {
  return attractor_step(type, step_params(params), v);
}

inline constexpr Vec3 start_point{0.001, 0.001, 0.001};

// Range [low, high) of random parameter k of a system.
struct Range {
  double low, high;
};
Range random_range(int type, int k);

// The shadow point re-placed at distance d0 from p on the line through p and q, on the side away
// from q.
inline Vec3 shadow_point(const Vec3& p, const Vec3& q, double d0) {
  const double f = d0 / distance(p, q);
  return {p.x + (p.x - q.x) * f, p.y + (p.y - q.y) * f, p.z + (p.z - q.z) * f};
}

enum class ExponentVerdict { chaotic, neutral, negative };
// lambda >= 0.01 is chaotic, |lambda| < 0.01 neutral, lambda <= -0.01 negative; an exponent that is no
// finite number measures nothing and counts as neutral.
ExponentVerdict judge_exponent(double lambda);

// Chaos test by the largest Lyapunov exponent of the record's system and parameters.
void test_attractor(Attractor& a, Random15& rng = program_random());

// Draws up to 10000 parameter sets until one passes; five zeros when none does. Reseeds the generator
// with the clock's whole seconds first.
using Clock = std::time_t (*)(std::time_t*);
void random_search(Attractor& a, Random15& rng = program_random(), Clock clock = std::time);

std::vector<double> get_params(const Attractor& a);

}  // namespace kivrel
