// Step functions, sampling, normalisation and the thumbnail.
//
// The point buffer holds floats; each step is evaluated in double from the float coefficients and
// coordinates and stored back as floats.

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/attractor.h"

namespace attract {

// Monomials of degree <= O in D variables in the order the coefficients use them: the constant,
// then depth first x_p, x_p x_q (q >= p), x_p x_q x_r (r >= q), ... Each monomial after the
// constant is a parent monomial times one variable, so a step builds them all in one pass.
struct MonomialTable {
  int count = 0;
  std::array<std::uint8_t, 126> parent{};
  std::array<std::uint8_t, 126> var{};
};

namespace {

void Build(MonomialTable& t, int dim, int order, int parent, int first, int degree) {
  for (int p = first; p < dim; ++p) {
    const int self = t.count++;
    t.parent[static_cast<std::size_t>(self)] = static_cast<std::uint8_t>(parent);
    t.var[static_cast<std::size_t>(self)] = static_cast<std::uint8_t>(p);
    if (degree < order) Build(t, dim, order, self, p, degree + 1);
  }
}

MonomialTable MakeTable(int dim, int order) {
  MonomialTable t;
  t.count = 1;  // the constant
  Build(t, dim, order, 0, 0, 1);
  return t;
}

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
  static const MonomialTable tables[3][4] = {
      {MakeTable(2, 2), MakeTable(2, 3), MakeTable(2, 4), MakeTable(2, 5)},
      {MakeTable(3, 2), MakeTable(3, 3), MakeTable(3, 4), MakeTable(3, 5)},
      {MakeTable(4, 2), MakeTable(4, 3), MakeTable(4, 4), MakeTable(4, 5)}};
  if (dim < 2 || dim > 4 || order < 2 || order > 5) return nullptr;
  return &tables[dim - 2][order - 2];
}

void CAttractor::Step(const Point4& in, Point4& out, int i) const {
  if (m_coef.empty()) {
    out = in;
    return;
  }
  if (m_nKind <= 1) StepPolynomial(in, out);
  else StepSpecial(in, out, i);
}

void CAttractor::StepPolynomial(const Point4& in, Point4& out) const {
  const MonomialTable& t = *m_monomials;
  double mono[126];
  mono[0] = 1.0;
  for (int m = 1; m < t.count; ++m)
    mono[m] = mono[t.parent[static_cast<std::size_t>(m)]] * in[t.var[static_cast<std::size_t>(m)]];
  const float* a = m_coef.data() + 1;
  Point4 next{0, 0, 0, 0};
  for (int j = 0; j < m_nDim; ++j) {
    double sum = 0;
    for (int m = 0; m < t.count; ++m) sum += a[m] * mono[m];
    a += t.count;
    next[static_cast<std::size_t>(j)] =
        m_nKind == 0 ? static_cast<float>(sum) : static_cast<float>(in[static_cast<std::size_t>(j)] + 0.1f * sum);
  }
  out = next;  // coordinates beyond D stay 0
}

void CAttractor::StepSpecial(const Point4& in, Point4& out, int i) const {
  const float* a = m_coef.data();  // a[1]..a[M]
  const double x = in[0], y = in[1], z = in[2];
  double nx = 0, ny = 0, nz = x * x + y * y;
  const float w = m_nPoints > 0 ? static_cast<float>(static_cast<double>(i) / m_nPoints) : 0.0f;
  switch (m_nKind) {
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
      nx = a[1] + a[2] * x + a[3] * y + a[4] * std::pow(std::fabs(x), a[5]) +
           a[6] * std::pow(std::fabs(y), a[7]);
      ny = a[8] + a[9] * x + a[10] * y + a[11] * std::pow(std::fabs(x), a[12]) +
           a[13] * std::pow(std::fabs(y), a[14]);
      break;
    case 5:  // "\": sines
      nx = a[1] + a[2] * x + a[3] * y + a[4] * std::sin(a[5] * x + a[6]) + a[7] * std::sin(a[8] * y + a[9]);
      ny = a[10] + a[11] * x + a[12] * y + a[13] * std::sin(a[14] * x + a[15]) +
           a[16] * std::sin(a[17] * y + a[18]);
      break;
    case 6: {  // "]": rotation
      // The angle's denominator stays in single precision: there a6 = -1.3 gives exactly 0 and an
      // infinite angle, which the chaos test rejects (in double it would be a tiny finite number).
      const float den = 10.0f * a[6] + 13.0f;
      const double t = 6.2831855f / den;
      const double h = x + a[2] * std::sin(a[3] * y + a[4]);
      nx = 10.0 * a[1] + h * std::cos(t) + y * std::sin(t);
      ny = 10.0 * a[5] - h * std::sin(t) + y * std::cos(t);
      break;
    }
    default: {  // "^": driven oscillator; z is its phase
      nx = x + 0.1f * a[1] * y;
      ny = y + 0.1f * (a[2] * x + a[3] * x * x * x + a[4] * x * x * y + a[5] * x * y * y + a[6] * y +
                       a[7] * y * y * y + a[8] * std::sin(z));
      nz = z + 0.1f * (a[9] + 1.3f);
      if (nz > kTwoPi) nz -= kTwoPi;
      break;
    }
  }
  out = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz), w};
}

void CAttractor::Sample(Point4* points, int count, Point4& min, Point4& max) const {
  min = max = Point4{0, 0, 0, 0};
  Point4 cur{m_display.x0, m_display.y0, m_display.z0, m_display.w0};
  for (int i = 0; i < count; ++i) {
    Point4& p = points[i];
    Step(cur, p, i);
    cur = p;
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
  for (std::size_t k = 0; k < 4; ++k) {
    const float c = min[k] + (max[k] - min[k]) * 0.5f;
    const float h = max[k] - c;
    const float s = h == 0 ? 1.0f : 1.0f / h;
    for (int i = 0; i < count; ++i) {
      float v = points[i][k] - c;
      points[i][k] = v * s;
    }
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
