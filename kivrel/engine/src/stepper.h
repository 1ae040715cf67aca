// The trajectory a render walks, stepped into chunks, and the progress it reports.
#pragma once
#include "kivrel/attractor.h"
#include "kivrel/cloud.h"

#include <bit>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kivrel::detail {

// Tells the context's listener how far the trajectory has come, every 2^16 points.
struct ProgressCount {
  const std::function<void(double)>* listener;
  double total;
  long long done = 0;
  // n more points: the listener hears of each multiple of 2^16 passed.
  void advance(long long n) {
    const long long end = done + n;
    if (*listener)
      for (long long at = (done | 0xffff) + 1; at <= end; at += 0x10000) (*listener)(static_cast<double>(at) / total);
    done = end;
  }
};

// The trajectory as walk_trajectory steps it, handed out in chunks. A chunk starts with the two
// points before its first kept one, which the angle colouring reads.
class Stepper {
 public:
  explicit Stepper(const Attractor& a) : type_(a.type), params_(step_params(a.params)) {
    for (int i = 0; i < transient_steps; ++i) {
      const Vec3 next = attractor_step(type_, params_, current_);
      previous_ = current_;
      current_ = next;
    }
  }
  // `streamed`: the stores bypass the cache, for points other cores read (see fill_streamed).
  void fill(std::vector<Vec3>& points, int n, bool streamed = false) {
    points.resize(static_cast<std::size_t>(n) + 2);
    points[0] = previous_;
    points[1] = current_;
    if (streamed) {
      double* const at = &points[2].x;
      for_system([&](auto type) { streamed_steps<decltype(type)::value>(at, at + 1, at + 2, n, 3); });
      return;
    }
    for_system([&](auto type) { steps<decltype(type)::value>(points.data() + 2, n); });
    previous_ = points[n];
    current_ = points[n + 1];
  }
  // The next n points, a coordinate to an array, for a render that reads no earlier point. The
  // stores bypass the cache: another core reads the points, and a store into a line that core still
  // holds from the chunk before would wait for the line to come back.
  void fill_streamed(double* x, double* y, double* z, int n) {
    for_system([&](auto type) { streamed_steps<decltype(type)::value>(x, y, z, n, 1); });
  }

 private:
  // Calls f with the system's type as a constant: one loop per system, so the step is not chosen
  // again at every point.
  template <class F>
  void for_system(F&& f) {
    switch (type_) {
      case 0: f(std::integral_constant<int, 0>{}); break;
      case 1: f(std::integral_constant<int, 1>{}); break;
      case 2: f(std::integral_constant<int, 2>{}); break;
      case 3: f(std::integral_constant<int, 3>{}); break;
      case 4: f(std::integral_constant<int, 4>{}); break;
      case 5: f(std::integral_constant<int, 5>{}); break;
      default: f(std::integral_constant<int, -1>{}); break;
    }
  }

  // The point is carried in registers from step to step, not read back from the chunk. The step is
  // one chain of dependent operations: packed two to a register (which the vectoriser does for x and
  // y of a Lorenz step) it would wait for the shuffles between, and take a quarter longer for the
  // same operations and the same bits.
  template <int type>
  [[gnu::optimize("no-tree-slp-vectorize")]] void steps(Vec3* out, int n) const {
    const Params p = params_;
    Vec3 v = current_;
    for (int i = 0; i < n; ++i) out[i] = v = attractor_step(type, p, v);
  }

  template <int type>
  [[gnu::optimize("no-tree-slp-vectorize")]] void streamed_steps(double* x, double* y, double* z, int n,
                                                                 std::ptrdiff_t stride) {
    const Params p = params_;
    Vec3 v = current_, before = previous_;
    for (std::ptrdiff_t i = 0; i < n * stride; i += stride) {
      before = v;
      v = attractor_step(type, p, v);
      store(x + i, v.x);
      store(y + i, v.y);
      store(z + i, v.z);
    }
#if defined(__x86_64__)
    _mm_sfence();  // the streamed stores are seen before the chunk is handed on
#endif
    previous_ = before;
    current_ = v;
  }

  static void store(double* to, double v) {
#if defined(__x86_64__)
    _mm_stream_si64(reinterpret_cast<long long*>(to), std::bit_cast<long long>(v));
#else
    *to = v;
#endif
  }

  int type_;
  Params params_;
  Vec3 current_ = start_point;
  Vec3 previous_{0, 0, 0};
};

}  // namespace kivrel::detail
