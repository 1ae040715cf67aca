#pragma once
// Half tiles of the kite-and-dart tiling and the deflation rule that splits each of them into the
// half tiles of the next, smaller generation.
#include <cmath>
#include <cstddef>
#include <vector>

#include "paint/point.h"

namespace drovani2 {

// The golden ratio, computed (not stored) so every user gets the same double.
inline double Phi() { return (std::sqrt(5.0) + 1.0) * 0.5; }

// One point of the tiling page, in page units (x right, y down).
using CVertex = paint::PointD;

// One half tile. AB is the tile's symmetry axis, B its tip, BC a long side, CA a short side.
// Kind 0 is half a kite (angles 72, 36, 72 at A, B, C), kind 1 half a dart (108, 36, 36).
struct CTriangle {
  int m_nKind = 0;
  CVertex m_A, m_B, m_C;
  CTriangle() = default;
  CTriangle(const CVertex& a, const CVertex& b, const CVertex& c, int kind) : m_nKind(kind), m_A(a), m_B(b), m_C(c) {}
  friend bool operator==(const CTriangle&, const CTriangle&) = default;
};

using TriangleList = std::vector<CTriangle>;

// Applies the deflation rule; the split factors are computed once per instance.
class Deflator {
 public:
  Deflator();
  // Appends the two (kind 1) or three (kind 0) children of t to out, in the rule's order.
  void Deflate(const CTriangle& t, TriangleList& out) const;

 private:
  double m_k0;  // 1 / (phi + 1) = 1 / phi^2
  double m_k1;  // phi / (phi + 1) = 1 / phi
};

// Number of triangles one deflation of the list produces: 3 per kind 0, 2 per kind 1.
std::size_t DeflatedCount(const TriangleList& list);

// Deflates a whole list into out (emptied first).
void DeflateAll(const TriangleList& in, TriangleList& out);

}  // namespace drovani2
