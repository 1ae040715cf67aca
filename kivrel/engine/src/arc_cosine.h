// The arc cosine the angle colouring takes, written once for a double and for lanes of doubles, so
// the lanes give each point the same angle to the bit.
#pragma once
#include <array>
#include <cmath>

namespace kivrel::detail {

// The series of asin(y) / y - 1 over y^2, whose terms shrink by 4 at least on [0, 1/4].
inline constexpr int arc_terms = 24;
inline constexpr std::array<double, arc_terms> arc_series = [] {
  std::array<double, arc_terms> c{};
  double a = 1;  // (2k)! / (4^k (k!)^2)
  for (int k = 1; k <= arc_terms; ++k) {
    a = a * (2 * k - 1) / (2 * k);
    c[k - 1] = a / (2 * k + 1);
  }
  return c;
}();

// acos(x) is worked out near 0 as asin's complement and nearer +-1 through asin(sqrt((1 - |x|) / 2)),
// which keeps the series below y = 1/2. This is its argument y^2. With `T` lanes of doubles, `?:`
// picks lane by lane.
template <class T>
[[gnu::always_inline]] inline T arc_argument(T x) {
  const T ax = x < 0 ? -x : x;
  return ax <= 0.5 ? x * x : (1 - ax) * 0.5;
}

// acos(x), within a unit in the last place of the system's; no number outside [-1, 1]. `z` is
// arc_argument(x) and `root` its square root, taken by the caller: lanes need their target's
// instruction, which no function but one built for it may hold.
template <class T>
[[gnu::always_inline]] inline T arc_cosine(T x, T z, T root) {
  constexpr double half_pi = 1.5707963267948966, pi = 3.141592653589793;
  const T ax = x < 0 ? -x : x;
  const auto small = ax <= 0.5;
  const T y = small ? ax : root;
  // The even and the odd terms apart, in z^2: two chains of half the length.
  const T z2 = z * z;
  T even = T{} + arc_series[arc_terms - 2], odd = T{} + arc_series[arc_terms - 1];
  for (int k = arc_terms - 4; k >= 0; k -= 2) {
    even = even * z2 + arc_series[k];
    odd = odd * z2 + arc_series[k + 1];
  }
  const T asin_y = y + y * z * (even + z * odd);
  const T signed_asin = x < 0 ? -asin_y : asin_y;
  return small ? half_pi - signed_asin : (x < 0 ? pi - 2 * asin_y : 2 * asin_y);
}

inline double arc_cosine(double x) {
  const double z = arc_argument(x);
  return arc_cosine(x, z, std::sqrt(z));
}

}  // namespace kivrel::detail
