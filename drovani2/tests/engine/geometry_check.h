#pragma once
// Checks that a triangle is a true half kite or half dart with the corner roles of the tiling.
#include <gtest/gtest.h>

#include <cmath>

#include "drovani2/triangle.h"

namespace drovani2::testing {

inline double Dist(const CVertex& p, const CVertex& q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Short side CA; kind 0 has AB = BC = phi * CA, kind 1 has AB = CA and BC = phi * CA.
inline ::testing::AssertionResult IsHalfTile(const CTriangle& t, double tol = 1e-9) {
  const double phi = Phi();
  const double s = Dist(t.m_C, t.m_A), ab = Dist(t.m_A, t.m_B), bc = Dist(t.m_B, t.m_C);
  if (!(s > 0)) return ::testing::AssertionFailure() << "degenerate short side";
  const double wantAb = t.m_nKind == 0 ? phi : 1.0;
  if (t.m_nKind != 0 && t.m_nKind != 1) return ::testing::AssertionFailure() << "kind " << t.m_nKind;
  if (std::fabs(ab / s - wantAb) > tol || std::fabs(bc / s - phi) > tol)
    return ::testing::AssertionFailure() << "kind " << t.m_nKind << ": AB/CA " << ab / s << ", BC/CA " << bc / s;
  return ::testing::AssertionSuccess();
}

}  // namespace drovani2::testing
