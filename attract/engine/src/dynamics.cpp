// Step functions, sampling, normalisation and the thumbnail.
//
// Coefficients are the code's single-precision values; the trajectory is iterated in double and
// stored as floats. The few constants that are single precision stay so.

#include <cmath>
#include <cstdint>
#include <limits>

#include "attract/attractor.h"
#include "attract/stepper.h"
#include "polynomial_step.h"

namespace attract {

namespace {

// T(v): truncation toward zero, saturated to 64 bits, of which the low 32 are used.
std::int32_t Trunc32(double v) {
  if (std::isnan(v)) return 0;
  std::int64_t t;
  if (v >= 9.2233720368547758e18) t = std::numeric_limits<std::int64_t>::max();
  else if (v <= -9.2233720368547758e18) t = std::numeric_limits<std::int64_t>::min();
  else t = static_cast<std::int64_t>(v);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(t)));
}

// A thumbnail column or row: truncation, clamped to the picture.
int Cell(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 31) return 31;
  return static_cast<int>(v);
}

constexpr double kTwoPi = 6.2831855f;  // single-precision constant

}  // namespace

const MonomialTable* MonomialsFor(int dim, int order) {
  static const MonomialTable tables[3][4] = {{MakeTable(2, 2), MakeTable(2, 3), MakeTable(2, 4), MakeTable(2, 5)},
                                             {MakeTable(3, 2), MakeTable(3, 3), MakeTable(3, 4), MakeTable(3, 5)},
                                             {MakeTable(4, 2), MakeTable(4, 3), MakeTable(4, 4), MakeTable(4, 5)}};
  if (dim < 2 || dim > 4 || order < 2 || order > 5) return nullptr;
  return &tables[dim - 2][order - 2];
}

// ---- Stepper ----

template <int D, int O, bool Ode>
void Stepper::Polynomial(const Stepper& s, const Point4d& in, Point4d& out, int) {
  PolynomialStep<D, O, Ode>(s.m_a, in, out);
}

void Stepper::Identity(const Stepper&, const Point4d& in, Point4d& out, int) { out = in; }

void Stepper::Special(const Stepper& s, const Point4d& in, Point4d& out, int i) {
  const float* a = s.m_a - 1;  // a[1]..a[M]
  const double x = in[0], y = in[1], z = in[2];
  double nx = 0, ny = 0, nz = x * x + y * y;
  const double w = s.m_points > 0 ? static_cast<float>(static_cast<double>(i) / s.m_points) : 0.0f;
  switch (s.m_kind) {
    case 2:  // "Y": absolute values
      nx = a[1] + a[2] * x + a[3] * y + a[4] * std::fabs(x) + a[5] * std::fabs(y);
      ny = a[6] + a[7] * x + a[8] * y + a[9] * std::fabs(x) + a[10] * std::fabs(y);
      break;
    case 3:  // "Z": integer and / or
      nx = a[1] + a[2] * x + a[3] * y + (Trunc32(a[4] * x + 0.5) & Trunc32(a[5] * y + 0.5)) +
           static_cast<double>(Trunc32(a[6] * x + 0.5) | Trunc32(a[7] * y + 0.5));
      ny = a[8] + a[9] * x + a[10] * y + (Trunc32(a[11] * x + 0.5) & Trunc32(a[12] * y + 0.5)) +
           static_cast<double>(Trunc32(a[13] * x + 0.5) | Trunc32(a[14] * y + 0.5));
      break;
    case 4:  // "[": powers
      nx = a[1] + a[2] * x + a[3] * y + a[4] * std::pow(std::fabs(x), a[5]) + a[6] * std::pow(std::fabs(y), a[7]);
      ny = a[8] + a[9] * x + a[10] * y + a[11] * std::pow(std::fabs(x), a[12]) + a[13] * std::pow(std::fabs(y), a[14]);
      break;
    case 5:  // "\": sines
      nx = a[1] + a[2] * x + a[3] * y + a[4] * std::sin(a[5] * x + a[6]) + a[7] * std::sin(a[8] * y + a[9]);
      ny = a[10] + a[11] * x + a[12] * y + a[13] * std::sin(a[14] * x + a[15]) + a[16] * std::sin(a[17] * y + a[18]);
      break;
    case 6: {  // "]": rotation
      const double h = x + a[2] * std::sin(a[3] * y + a[4]);
      nx = 10.0 * a[1] + h * s.m_cos + y * s.m_sin;
      ny = 10.0 * a[5] - h * s.m_sin + y * s.m_cos;
      break;
    }
    default: {  // "^": driven oscillator; z is its phase
      nx = x + s.m_pull * y;
      ny = y + 0.1f * (a[2] * x + a[3] * x * x * x + a[4] * x * x * y + a[5] * x * y * y + a[6] * y + a[7] * y * y * y +
                       a[8] * std::sin(z));
      nz = z + s.m_phaseStep;
      if (nz > kTwoPi) nz -= kTwoPi;
      break;
    }
  }
  out = {nx, ny, nz, w};
}

Stepper::Stepper(const CAttractor& a) : m_kind(a.m_nKind), m_points(a.m_nPoints) {
  if (a.m_coef.empty()) return;
  m_a = a.m_coef.data() + 1;
  if (a.m_nKind >= 2) {
    m_fn = &Special;
    if (a.m_nKind == 6) {
      // The angle's denominator stays in single precision: there a6 = -1.3 gives exactly 0 and an
      // infinite angle, which the chaos test rejects (in double it would be a tiny finite number).
      const float den = 10.0f * m_a[5] + 13.0f;
      const double t = 6.2831855f / den;
      m_cos = std::cos(t), m_sin = std::sin(t);
    } else if (a.m_nKind == 7) {
      m_pull = 0.1f * m_a[0];
      m_phaseStep = 0.1f * (m_a[8] + 1.3f);
    }
    return;
  }
  const bool ode = a.m_nKind == 1;
#define ATTRACT_POLY(D, O) \
  if (a.m_nDim == D && a.m_nOrder == O) m_fn = ode ? &Polynomial<D, O, true> : &Polynomial<D, O, false>
  // clang-format off
  ATTRACT_POLY(2, 2); ATTRACT_POLY(2, 3); ATTRACT_POLY(2, 4); ATTRACT_POLY(2, 5);
  ATTRACT_POLY(3, 2); ATTRACT_POLY(3, 3); ATTRACT_POLY(3, 4); ATTRACT_POLY(3, 5);
  ATTRACT_POLY(4, 2); ATTRACT_POLY(4, 3); ATTRACT_POLY(4, 4); ATTRACT_POLY(4, 5);
  // clang-format on
#undef ATTRACT_POLY
}

// ---- CAttractor ----

void CAttractor::Step(const Point4d& in, Point4d& out, int i) const { Stepper (*this)(in, out, i); }

void CAttractor::Step(const Point4& in, Point4& out, int i) const {
  Point4d next;
  Step(Point4d{in[0], in[1], in[2], in[3]}, next, i);
  out = ToFloat(next);
}

void CAttractor::Sample(Point4* points, int count, Point4& min, Point4& max) const {
  min = max = Point4{0, 0, 0, 0};
  const Stepper step(*this);
  Point4d cur{m_display.x0, m_display.y0, m_display.z0, m_display.w0};
  for (int i = 0; i < count; ++i) {
    Point4d next;
    step(cur, next, i);
    cur = next;
    Point4& p = points[i];
    p = ToFloat(next);
    if (i == 100) {
      min = max = p;
    } else if (i > 100) {
      for (std::size_t k = 0; k < 4; ++k) {
        if (p[k] > max[k]) max[k] = p[k];
        else if (p[k] < min[k]) min[k] = p[k];
      }
    }
  }
}

void CAttractor::Normalize(Point4* points, int count, const Point4& min, const Point4& max) {
  Point4 centre, scale;
  for (std::size_t k = 0; k < 4; ++k) {
    centre[k] = min[k] + (max[k] - min[k]) * 0.5f;
    const float h = max[k] - centre[k];
    scale[k] = h == 0 ? 1.0f : 1.0f / h;
  }
  // one pass over the buffer, which is far larger than any cache
  for (int i = 0; i < count; ++i)
    for (std::size_t k = 0; k < 4; ++k) {
      const float v = points[i][k] - centre[k];
      points[i][k] = v * scale[k];
    }
}

void CAttractor::MakeThumbnail() {
  if (!m_bValid) return;
  Point4 pts[1000];
  Point4 mn, mx;
  Sample(pts, 1000, mn, mx);
  Normalize(pts, 1000, mn, mx);
  m_thumb.fill(255);
  for (int k = 100; k < 1000; ++k) {
    const double x = pts[k][0], y = pts[k][1];
    // Points of a diverging trajectory land nowhere (they are not finite after normalising).
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const int col = Cell((x + 1) * 15.5);
    const int row = Cell(y * -15.5 + 15.5);
    std::uint8_t* px = &m_thumb[static_cast<std::size_t>((col + 32 * row) * 3)];
    if (px[0] >= 15) {
      px[0] -= 15, px[1] -= 15, px[2] -= 15;
    } else {
      px[0] = px[1] = px[2] = 0;
    }
  }
}

}  // namespace attract
