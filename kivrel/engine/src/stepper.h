// The trajectory a render walks, stepped into chunks, and the progress it reports.
#pragma once
#include "kivrel/attractor.h"
#include "kivrel/cloud.h"

#include <bit>
#include <functional>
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
  void fill(std::vector<Vec3>& points, int n) {
    points.resize(static_cast<std::size_t>(n) + 2);
    points[0] = previous_;
    points[1] = current_;
    // One loop per system, so the step is not chosen again at every point.
    switch (type_) {
      case 0: steps<0>(points.data() + 2, n); break;
      case 1: steps<1>(points.data() + 2, n); break;
      case 2: steps<2>(points.data() + 2, n); break;
      case 3: steps<3>(points.data() + 2, n); break;
      case 4: steps<4>(points.data() + 2, n); break;
      case 5: steps<5>(points.data() + 2, n); break;
      default: steps<-1>(points.data() + 2, n); break;
    }
    previous_ = points[n];
    current_ = points[n + 1];
  }
  // The next n points, a coordinate to an array, for a render that reads no earlier point. The
  // stores bypass the cache: another core reads the points, and a store into a line that core still
  // holds from the chunk before would wait for the line to come back.
  void fill_streamed(double* x, double* y, double* z, int n) {
    switch (type_) {
      case 0: streamed_steps<0>(x, y, z, n); break;
      case 1: streamed_steps<1>(x, y, z, n); break;
      case 2: streamed_steps<2>(x, y, z, n); break;
      case 3: streamed_steps<3>(x, y, z, n); break;
      case 4: streamed_steps<4>(x, y, z, n); break;
      case 5: streamed_steps<5>(x, y, z, n); break;
      default: streamed_steps<-1>(x, y, z, n); break;
    }
  }

 private:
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
  [[gnu::optimize("no-tree-slp-vectorize")]] void streamed_steps(double* x, double* y, double* z, int n) {
    const Params p = params_;
    Vec3 v = current_, before = previous_;
    for (int i = 0; i < n; ++i) {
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
