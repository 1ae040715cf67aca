#pragma once
// The polynomial step functions, for the stepper and for the computation's loop, which inlines
// them (a call through a pointer twice a point costs as much as the polynomial itself).
#include <array>
#include <cstdint>

#include "attract/attractor.h"
#include "attract/stepper.h"

namespace attract {

// Monomials of degree <= O in D variables in the order the coefficients use them: the constant,
// then depth first x_p, x_p x_q (q >= p), x_p x_q x_r (r >= q), ... Each monomial after the
// constant is a parent monomial times one variable, so a step builds them all in one pass.
struct MonomialTable {
  int count = 0;
  std::array<std::uint8_t, 126> parent{};
  std::array<std::uint8_t, 126> var{};
};

inline constexpr void Build(MonomialTable& t, int dim, int order, int parent, int first, int degree) {
  for (int p = first; p < dim; ++p) {
    const int self = t.count++;
    t.parent[static_cast<std::size_t>(self)] = static_cast<std::uint8_t>(parent);
    t.var[static_cast<std::size_t>(self)] = static_cast<std::uint8_t>(p);
    if (degree < order) Build(t, dim, order, self, p, degree + 1);
  }
}

inline constexpr MonomialTable MakeTable(int dim, int order) {
  MonomialTable t;
  t.count = 1;  // the constant
  Build(t, dim, order, 0, 0, 1);
  return t;
}

template <int D, int O>
constexpr MonomialTable kTable = MakeTable(D, O);

// One step of the polynomial map (or Euler step of the equation) of dimension D and order O with
// coefficients a[0..D*n-1]; coordinates beyond D become 0.
template <int D, int O, bool Ode>
inline void PolynomialStep(const float* a, const Point4d& in, Point4d& out) {
  constexpr const MonomialTable& t = kTable<D, O>;
  constexpr int n = t.count;
  double mono[n];
  mono[0] = 1.0;
  for (int m = 1; m < n; ++m)
    mono[m] = mono[t.parent[static_cast<std::size_t>(m)]] * in[t.var[static_cast<std::size_t>(m)]];
  Point4d next{0, 0, 0, 0};
  for (int j = 0; j < D; ++j) {
    double sum = 0;
    for (int m = 0; m < n; ++m) sum += a[m] * mono[m];
    a += n;
    next[static_cast<std::size_t>(j)] = Ode ? in[static_cast<std::size_t>(j)] + 0.1f * sum : sum;
  }
  out = next;
}

// The step as a function object (in, out, i). kLive: the coordinates it can make other than 0 (a
// polynomial map of dimension D leaves the others 0, so the bookkeeping may skip them).
template <int D, int O, bool Ode>
struct PolynomialStepFn {
  static constexpr std::size_t kLive = D;
  const float* a;
  void operator()(const Point4d& in, Point4d& out, int) const { PolynomialStep<D, O, Ode>(a, in, out); }
};

struct StepperFn {
  static constexpr std::size_t kLive = 4;
  const Stepper& step;
  void operator()(const Point4d& in, Point4d& out, int i) const { step(in, out, i); }
};

// Calls f with the attractor's step: the polynomial cases inlinable, the special families and an
// attractor without coefficients through a Stepper.
template <class F>
decltype(auto) WithStep(const CAttractor& a, F&& f) {
  if (a.Kind() <= 1 && a.Coefficients()) {
    const float* c = a.Coefficients();
    const bool ode = a.Kind() == 1;
#define ATTRACT_POLY(D, O)                              \
  if (a.Dim() == D && a.Order() == O) {                 \
    if (ode) return f(PolynomialStepFn<D, O, true>{c}); \
    return f(PolynomialStepFn<D, O, false>{c});         \
  }
    // clang-format off
    ATTRACT_POLY(2, 2) ATTRACT_POLY(2, 3) ATTRACT_POLY(2, 4) ATTRACT_POLY(2, 5)
    ATTRACT_POLY(3, 2) ATTRACT_POLY(3, 3) ATTRACT_POLY(3, 4) ATTRACT_POLY(3, 5)
    ATTRACT_POLY(4, 2) ATTRACT_POLY(4, 3) ATTRACT_POLY(4, 4) ATTRACT_POLY(4, 5)
    // clang-format on
#undef ATTRACT_POLY
  }
  const Stepper step(a);
  return f(StepperFn{step});
}

}  // namespace attract
