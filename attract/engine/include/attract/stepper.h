#pragma once
// One attractor's step function prepared for a whole trajectory: the polynomial cases unrolled
// for their dimension and order, the special families with their constant factors worked out once.
// The state is kept in double; the buffer and the thumbnail get floats.

#include "attract/attractor.h"

namespace attract {

class Stepper {
 public:
  explicit Stepper(const CAttractor& a);
  // Produces point i from `in`; allocates nothing.
  void operator()(const Point4d& in, Point4d& out, int i) const { m_fn(*this, in, out, i); }

 private:
  using Fn = void (*)(const Stepper&, const Point4d&, Point4d&, int);
  template <int D, int O, bool Ode>
  static void Polynomial(const Stepper& s, const Point4d& in, Point4d& out, int i);
  static void Special(const Stepper& s, const Point4d& in, Point4d& out, int i);
  static void Identity(const Stepper& s, const Point4d& in, Point4d& out, int i);

  Fn m_fn = &Identity;
  const float* m_a = nullptr;  // a[1]..a[M]
  int m_kind = 0;
  int m_points = 0;
  // "]": the rotation, from an angle whose denominator stays in single precision.
  double m_cos = 1, m_sin = 0;
  // "^": 0.1 a1 and the phase's growth 0.1 (a9 + 1.3), in single precision.
  double m_pull = 0, m_phaseStep = 0;
};

}  // namespace attract
