/*
 * Finds chaotic parameter sets by trial. random_search draws five parameters per try from
 * per-system ranges and hands each set to test_attractor. That function steps an orbit and a
 * nearby shadow orbit 4000 times and rejects sets that escape, stop moving or contract. Otherwise
 * it records the orbit's bounding box after its first thousand steps, its largest step and its
 * centre. judge_exponent turns the averaged log separation into a verdict, and the reject counters
 * on the Attractor tally why tries failed.
 */
#include "kivrel/attractor.h"

#include <algorithm>

namespace kivrel {

const char* const system_names[system_count] = {"Lorenz", "Lorenz-84", "Polynomial", "Pickover", "Clifford", "Ikeda"};

Random15& program_random() {
  static LcgRandom15 generator;
  return generator;
}

// The row is the system type and the column the parameter index; for example, Pickover's first
// parameter (row 3) is drawn from -3 to 3.
Range random_range(int type, int k) {
  static const Range table[system_count][5] = {
      {{0, 20}, {0, 20}, {0, 20}, {0, 0.5}, {0, 20}}, {{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 0.5}},
      {{0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}},       {{-3, 3}, {0, 3}, {-3, 3}, {0, 3}, {0, 3}},
      {{-2, 2}, {-2, 2}, {-2, 2}, {0, 2}, {-2, 2}},   {{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}},
  };
  return table[type][k];
}

namespace {

bool outside_box(const Vec3& p) {
  // A coordinate that is no number has left every box as surely as one beyond 1e10.
  auto out = [](double v) { return !(v >= -1e10 && v <= 1e10); };
  return out(p.x) || out(p.y) || out(p.z);
}

}  // namespace

// valid and center are reset on entry, while the box corners are written only on a chaotic
// verdict, so a rejected set keeps the corners of an earlier one.
void test_attractor(Attractor& a, Random15& rng) {
  a.valid = true;
  a.center = {0, 0, 0};
  a.max_step = 0;
  if (!known_system(a.type)) {
    a.valid = false;
    return;
  }
  const Params p = step_params(a.params);

  Vec3 P = start_point;
  Vec3 Q;
  // The shadow starts within 0.01 of the start point on each axis, and d0 is the separation every
  // later distance is measured against.
  Q.x = P.x + (2 * uniform(rng) - 1) / 100;
  Q.y = P.y + (2 * uniform(rng) - 1) / 100;
  Q.z = P.z + (2 * uniform(rng) - 1) / 100;

  const double d0 = distance(P, Q);
  a.max_separation = a.min_separation = d0;
  double S = 0;
  Vec3 lo{}, hi{};

  for (int i = 0; i < 4000; ++i) {
    const Vec3 Pn = attractor_step(a.type, p, P);
    const Vec3 Qn = attractor_step(a.type, p, Q);
    if (outside_box(Pn)) {
      ++a.unbounded_rejects;
      a.valid = false;
      return;
    }
    // A step of under 1e-10 on every axis counts as a fixed point.
    if (std::fabs(Pn.x - P.x) < 1e-10 && std::fabs(Pn.y - P.y) < 1e-10 && std::fabs(Pn.z - P.z) < 1e-10) {
      ++a.fixed_rejects;
      a.valid = false;
      return;
    }
    // The first thousand steps are left out of the box and the exponent; step 1000 seeds both
    // corners so min and max start from a real orbit point.
    if (i == 1000) lo = hi = Pn;
    if (i > 1000) {
      a.max_step = std::max(a.max_step, distance(Pn, P));
      hi = {std::max(hi.x, Pn.x), std::max(hi.y, Pn.y), std::max(hi.z, Pn.z)};
      lo = {std::min(lo.x, Pn.x), std::min(lo.y, Pn.y), std::min(lo.z, Pn.z)};
      const double d1 = distance(Pn, Qn);
      // Two orbits that met have contracted onto each other, and the shadow point could not be
      // placed again (0 / 0); one whose distance is no number has escaped.
      if (d1 == 0) {
        ++a.negative_rejects;
        a.valid = false;
        return;
      }
      if (!std::isfinite(d1)) {
        ++a.unbounded_rejects;
        a.valid = false;
        return;
      }
      a.max_separation = std::max(a.max_separation, d1);
      a.min_separation = std::min(a.min_separation, d1);
      // Each step adds the log of how far the pair spread relative to d0; for example, d1 = 2 * d0
      // adds log 2, about 0.69.
      S += std::log(std::fabs(d1 / d0));
      Q = shadow_point(Pn, Qn, d0);
    }
    P = Pn;
  }

  switch (judge_exponent(S / 4000)) {
    case ExponentVerdict::neutral:
      ++a.neutral_rejects;
      a.valid = false;
      break;
    case ExponentVerdict::negative:
      ++a.negative_rejects;
      a.valid = false;
      break;
    case ExponentVerdict::chaotic:
      a.max_corner = {hi.x, hi.y, hi.z};
      a.min_corner = {lo.x, lo.y, lo.z};
      for (int k = 0; k < 3; ++k) a.center[k] = (a.max_corner[k] + a.min_corner[k]) * 0.5;
      break;
  }
}

// Magnitudes under 0.01 count as neutral: -0.005 is neutral, -0.2 negative and 0.3 chaotic.
ExponentVerdict judge_exponent(double lambda) {
  if (!std::isfinite(lambda) || std::fabs(lambda) < 0.01) return ExponentVerdict::neutral;
  return lambda < 0 ? ExponentVerdict::negative : ExponentVerdict::chaotic;
}

void random_search(Attractor& a, Random15& rng, Clock clock) {
  // The generator is reseeded from the clock on every call, so two searches within one clock tick
  // draw the same parameters.
  rng.srand(static_cast<unsigned>(clock(nullptr)));
  a.tries = a.fixed_rejects = a.unbounded_rejects = a.neutral_rejects = a.negative_rejects = 0;
  if (known_system(a.type)) {
    for (int n = 0; n < 10000; ++n) {
      a.params.clear();
      ++a.tries;
      for (int k = 0; k < 5; ++k) {
        const Range r = random_range(a.type, k);
        a.params.push_back(r.low + uniform(rng) * (r.high - r.low));
      }
      test_attractor(a, rng);
      if (a.valid) return;
    }
  }
  // After 10000 failures, or for an unknown type, params are five zeros and valid is false.
  a.params.assign(5, 0.0);
  a.valid = false;
}

std::vector<double> get_params(const Attractor& a) { return a.params; }

}  // namespace kivrel
