// A slice of the band render's points projected and coloured eight at a time: the window position,
// the value of a gradient colouring, the segment of the ramp and each channel's mix as the point by
// point code works them out, lane by lane, to the bit.
// The lanes' helpers, here and in arc_cosine.h, are inlined into the function built for the lanes, so
// the vectors they take and give are never passed by a function built without them.
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12 takes the unset source of an unmasked intrinsic for a value used before it is set.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "arc_cosine.h"
#include "pipeline.h"

#include <immintrin.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kivrel::detail {

namespace {

using V = double __attribute__((vector_size(64)));
using Ints = std::int32_t __attribute__((vector_size(32)));
using Packed = std::uint32_t __attribute__((vector_size(32)));

// Lambdas would not take the lanes' target.
#define LANES [[gnu::target("avx512f,avx512vl"), gnu::always_inline, gnu::optimize("fp-contract=off")]] inline

LANES V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

LANES V root(V x) { return (V)_mm512_sqrt_pd((__m512d)x); }

LANES V dist(V px, V py, V pz, V qx, V qy, V qz) {
  return root((px - qx) * (px - qx) + (py - qy) * (py - qy) + (pz - qz) * (pz - qz));
}

// A gradient's ramp as the lanes read it.
struct Ramp {
  explicit Ramp(const Gradient& g)
      : count(static_cast<int>(g.stops.size())),
        min(g.min),
        max(g.max),
        seg((max - min) / static_cast<double>(count - 1)) {
    for (auto& c : channel) c.resize(g.stops.size());
    for (int s = 0; s < count; ++s) {
      channel[0][s] = g.stops[s].r;
      channel[1][s] = g.stops[s].g;
      channel[2][s] = g.stops[s].b;
    }
    if (count == 0) return;
    const Rgb front = g.stops.front(), back = g.stops.back();
    fronts[0] = front.r, fronts[1] = front.g, fronts[2] = front.b;
    backs[0] = back.r, backs[1] = back.g, backs[2] = back.b;
  }
  const int count;
  const double min, max, seg;
  std::vector<double> channel[3];
  double fronts[3] = {}, backs[3] = {};
};

// Gradient::color_at() of eight values, packed as PixelHit holds them.
LANES Packed colours_at(const Ramp& ramp, const V (&lookup)[3], V v) {
  const auto none = v != v, below = v <= ramp.min, above = v >= ramp.max;
  const V d = v - ramp.min;
  Ints k = __builtin_convertvector(d / ramp.seg, Ints);
  k = k > ramp.count - 2 ? ramp.count - 2 : k;
  k = k < 0 ? 0 : k;  // lanes outside the ramp, whose k means nothing
  const V t = (d - __builtin_convertvector(k, V) * ramp.seg) / ramp.seg;
  const __m512i from = _mm512_cvtepi32_epi64((__m256i)k), to = _mm512_add_epi64(from, _mm512_set1_epi64(1));
  Packed colour{};
  for (int c = 0; c < 3; ++c) {
    // A ramp of up to eight stops (the program has six) is looked up in a register.
    const bool held = ramp.count <= 8;
    const V u = held ? (V)_mm512_permutexvar_pd(from, (__m512d)lookup[c])
                     : (V)_mm512_i64gather_pd(from, ramp.channel[c].data(), sizeof(double));
    const V w = held ? (V)_mm512_permutexvar_pd(to, (__m512d)lookup[c])
                     : (V)_mm512_i64gather_pd(to, ramp.channel[c].data(), sizeof(double));
    const V mixed = t > 0 ? (t >= 1 ? w : (1 - t) * u + t * w) : u;
    const V sample = none ? V{} : below ? V{} + ramp.fronts[c] : above ? V{} + ramp.backs[c] : mixed;
    colour |= (Packed) __builtin_convertvector(sample, Ints) << (8 * c);
  }
  return colour;
}

#undef LANES

// The hits of points [0, n / 8 * 8), as slice_hits() gives them; xs, ys and zs hold n + 2
// coordinates, point j's own at j + 2. Products and sums stay apart, as in the point by point code:
// fused, they would round differently.
template <bool basic>
[[gnu::target("avx512f,avx512vl"), gnu::optimize("fp-contract=off")]] int hits_eight_at_a_time(
    int method, const Gradient& gradient, std::uint32_t plain, const Projector& projector, const double* xs,
    const double* ys, const double* zs, int n, int width, int height, std::int32_t* hx, std::int32_t* hy,
    std::uint32_t* hc) {
  const bool graded = method == Depth || method == Velocity || method == Angle;
  const Ramp ramp(gradient);
  const std::uint32_t front = ramp.count ? packed(gradient.stops.front()) : 0;
  V lookup[3] = {};
  for (int c = 0; c < 3; ++c)
    for (int s = 0; s < std::min(ramp.count, 8); ++s) lookup[c][s] = ramp.channel[c][s];
  const __m512d low = _mm512_set1_pd(basic ? 0.0 : -1.0), right = _mm512_set1_pd(width), top = _mm512_set1_pd(height);
  constexpr int after = basic ? _CMP_GE_OQ : _CMP_GT_OQ;
  int m = 0;
  for (int j = 0; j + 8 <= n; j += 8) {
    const V nx = load(xs + j + 2), ny = load(ys + j + 2), nz = load(zs + j + 2);
    V wx, wy;
    projector.xy_lanes(nx, ny, nz, wx, wy);
    const __mmask8 in = _mm512_cmp_pd_mask((__m512d)wx, low, after) &
                        _mm512_cmp_pd_mask((__m512d)wx, right, _CMP_LT_OQ) &
                        _mm512_cmp_pd_mask((__m512d)wy, low, after) & _mm512_cmp_pd_mask((__m512d)wy, top, _CMP_LT_OQ);
    if (!in) continue;
    Packed colour = Packed{} + plain;
    if (graded) {
      V v;
      bool first_stop = false;
      if (method == Depth) {
        v = nz;
      } else {
        const V cx = load(xs + j + 1), cy = load(ys + j + 1), cz = load(zs + j + 1);
        if (method == Velocity) {
          const V dx = nx - cx, dy = ny - cy, dz = nz - cz;
          v = root(dx * dx + dy * dy + dz * dz);
        } else {
          // The angle at the point before, between this one and the one after it.
          const V px = load(xs + j), py = load(ys + j), pz = load(zs + j);
          const V ab = dist(cx, cy, cz, px, py, pz), bc = dist(px, py, pz, nx, ny, nz),
                  ac = dist(cx, cy, cz, nx, ny, nz);
          const V denominator = 2 * ab * bc;
          const auto flat = (bc > ab + ac) | (ab + bc < ac) | (ac + bc < ab) | (denominator == 0);
          const V cosine = (ab * ab + bc * bc - ac * ac) / denominator;
          // On a smooth orbit whole runs of points turn by less than the ramp's start.
          const auto first = (cosine > gradient.min_cosine()) & (cosine <= 1) & ~flat;
          first_stop = _mm512_test_epi64_mask((__m512i)first, (__m512i)first) == 0xff;
          if (!first_stop) {
            const V z = arc_argument(cosine);
            v = flat ? V{} : arc_cosine(cosine, z, root(z));
          }
        }
      }
      colour = first_stop ? Packed{} + front : colours_at(ramp, lookup, v);
    }
    // Lanes outside the picture convert to anything: the compress leaves them out.
    _mm256_mask_compressstoreu_epi32(hx + m, in, _mm512_maskz_cvttpd_epi32(0xff, (__m512d)wx));
    _mm256_mask_compressstoreu_epi32(hy + m, in, _mm512_maskz_cvttpd_epi32(0xff, (__m512d)wy));
    _mm256_mask_compressstoreu_epi32(hc + m, in, (__m256i)colour);
    m += __builtin_popcount(in);
  }
  return m;
}

}  // namespace

int slice_hits(int method, const Gradient& gradient, Rgb first, const Projector& projector, const Vec3* pts, int n,
               int width, int height, std::int32_t* hx, std::int32_t* hy, std::uint32_t* hc) {
  const bool graded = method == Depth || method == Velocity || method == Angle;
  const bool lanes = projection_lanes() == 8 && projector.affine() && (graded || method == Basic || method == Smoke) &&
                     (!graded || (gradient.stops.size() >= 2 && std::isfinite(gradient.min) &&
                                  std::isfinite(gradient.max) && gradient.min != gradient.max));
  int m = 0, j = 0;  // the hits kept, and the first point left to one at a time
  if (lanes) {
    thread_local std::vector<double> coordinates;
    const std::size_t size = static_cast<std::size_t>(n) + 2;
    coordinates.resize(3 * size);
    double *xs = coordinates.data(), *ys = xs + size, *zs = ys + size;
    for (std::size_t i = 0; i < size; ++i) {
      xs[i] = pts[i].x;
      ys[i] = pts[i].y;
      zs[i] = pts[i].z;
    }
    const std::uint32_t plain = packed(first);
    m = method == Basic
            ? hits_eight_at_a_time<true>(method, gradient, plain, projector, xs, ys, zs, n, width, height, hx, hy, hc)
            : hits_eight_at_a_time<false>(method, gradient, plain, projector, xs, ys, zs, n, width, height, hx, hy, hc);
    j = n / 8 * 8;
  }
  for (; j < n; ++j) {
    const Vec3& v = pts[j + 2];
    double wx, wy;
    if (!projector(v, wx, wy)) continue;
    if (method == Basic) {
      if (wx < 0 || wx >= width || wy < 0 || wy >= height) continue;
    } else if (!(wx > -1 && wx < width && wy > -1 && wy < height)) {
      continue;
    }
    hx[m] = static_cast<std::int32_t>(wx);
    hy[m] = static_cast<std::int32_t>(wy);
    // Coloured only once kept: a gradient colouring costs more than the projection.
    hc[m++] = packed(point_colour(method, gradient, first, pts[j], pts[j + 1], v));
  }
  return m;
}

}  // namespace kivrel::detail
