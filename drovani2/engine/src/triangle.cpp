/*
 * Splits triangles into smaller ones, placing new vertices along edges at fractions derived from
 * Phi(); DeflateAll clears its output, reserves exactly the size DeflatedCount predicts, then
 * appends each input triangle's pieces in order.
 */
#include "drovani2/triangle.h"

namespace drovani2 {

namespace {
// Linear interpolation: k = 0 gives from, k = 1 gives to.
inline CVertex Along(const CVertex& from, const CVertex& to, double k) {
  return CVertex(from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k);
}
}  // namespace

Deflator::Deflator() {
  const double phi = Phi();
  // m_k0 + m_k1 = 1, so the two fractions cut an edge at complementary points.
  m_k0 = 1.0 / (phi + 1.0);
  m_k1 = phi / (phi + 1.0);
}

void Deflator::Deflate(const CTriangle& t, TriangleList& out) const {
  if (t.m_nKind == 0) {
    const CVertex p = Along(t.m_A, t.m_B, m_k0);
    const CVertex q = Along(t.m_B, t.m_C, m_k0);
    out.emplace_back(p, t.m_C, t.m_A, 0);
    out.emplace_back(p, t.m_C, q, 0);
    out.emplace_back(q, t.m_B, p, 1);
  } else {
    const CVertex r = Along(t.m_B, t.m_C, m_k1);
    out.emplace_back(t.m_A, t.m_B, r, 0);
    out.emplace_back(r, t.m_C, t.m_A, 1);
  }
}

std::size_t DeflatedCount(const TriangleList& list) {
  std::size_t n = 0;
  for (const CTriangle& t : list) n += t.m_nKind == 0 ? 3 : 2;
  return n;
}

void DeflateAll(const TriangleList& in, TriangleList& out) {
  out.clear();
  out.reserve(DeflatedCount(in));
  const Deflator d;
  for (const CTriangle& t : in) d.Deflate(t, out);
}

}  // namespace drovani2
