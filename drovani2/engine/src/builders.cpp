// The prototile builders: a kite, a dart and the seven vertex patches, in unit coordinates (one
// unit is a short tile side) mapped onto the page.
#include <cmath>

#include "drovani2/document.h"

namespace drovani2 {

namespace {

// A point in unit coordinates: u grows to the right and v downwards, as the page's x and y do,
// since the mapping scales both by the same positive factor.
struct Unit {
  double u, v;
};
// Corners a, b and c become the triangle's A, B and C in that order, so b is the tip and ab the
// axis; kind is 0 for a kite half, 1 for a dart half.
struct UnitTriangle {
  Unit a, b, c;
  int kind;
};

// The values the patch tables are made of, computed at run time.
struct Constants {
  double phi = Phi();
  double s18 = std::sin(M_PI / 10);  // 0.309017
  double s36 = std::sin(M_PI / 5);   // 0.587785
  // phi / 2 is exactly the cosine of 36 degrees, so no trigonometric call is needed for it.
  double c36 = phi / 2;              // 0.809017
  double c18 = std::cos(M_PI / 10);  // 0.951057
  // Because phi + 1 equals phi squared, h is phi^2 / 2, and phi1 below is phi^2.
  double h = (phi + 1) / 2;          // 1.309017
  double pc18 = phi * c18;           // 1.538842
  double r5h = std::sqrt(5.0) / 2;   // 1.118034
  double tc18 = 2 * c18;             // 1.902113
  double phi1 = phi + 1;             // 2.618034
  double phi2 = 2 * phi;             // 3.236068
};

}  // namespace

// Maps a unit point to the page with its origin at (w / 2, page height / 7) and w / 4 page units
// per unit; w / 2 is an integer division. With a page width of 1000, x0 is 500 and the unit point
// (0, phi) lands 250 * 1.618 = 404.5 units below y0.
void CDrovani2Doc::AddTriangle(double u1, double v1, double u2, double v2, double u3, double v3, int kind) {
  const int w = m_nPageWidth;
  const double x0 = w / 2, y0 = m_nPageHeight / 7;
  auto map = [&](double u, double v) { return CVertex(x0 + w * u / 4, y0 + w * v / 4); };
  // The triangle goes to the work list, not to the current tiling; the caller publishes it.
  WorkList().emplace_back(map(u1, v1), map(u2, v2), map(u3, v3), kind);
}

// Adds the given half tile and its mirror image across AB, which together make one whole tile with
// the same A, B and kind.
void CDrovani2Doc::AddTile(CVertex a, CVertex b, CVertex c, int kind) {
  WorkList().emplace_back(a, b, c, kind);
  // Foot F of the perpendicular from C on the line AB; the mirror corner is 2F - C.
  CVertex f;
  // A vertical axis has no slope, so the foot simply takes the axis's x and C's y.
  if (a.x == b.x) {
    f = CVertex(a.x, c.y);
  } else {
    const double m = (b.y - a.y) / (b.x - a.x);
    const double q = a.y - m * a.x;
    // Intersection of y = m x + q with the perpendicular through C.
    const double x = (c.x + m * (c.y - q)) / (1 + m * m);
    f = CVertex(x, m * x + q);
  }
  WorkList().emplace_back(a, b, CVertex(2 * f.x - c.x, 2 * f.y - c.y), kind);
}

namespace {
// Adds each unit triangle in the list's order; in every patch table consecutive pairs share A and
// B, so each pair is one whole tile.
void AddAll(CDrovani2Doc& doc, std::initializer_list<UnitTriangle> list) {
  for (const UnitTriangle& t : list) doc.AddTriangle(t.a.u, t.a.v, t.b.u, t.b.v, t.c.u, t.c.v, t.kind);
}
}  // namespace

void CDrovani2Doc::BuildKite() {
  const Constants k;
  // Every builder empties the work list first, so a patch replaces what was there instead of
  // joining it.
  WorkList().clear();
  const int w = m_nPageWidth;
  const double x0 = w / 2, y0 = m_nPageHeight / 7;
  // Whole page units, so that the mirror corner is whole as well.
  auto map = [&](double u, double v) { return CVertex(std::trunc(x0 + w * u / 4), std::trunc(y0 + w * v / 4)); };
  // A and B both have u = 0, so the axis is vertical and AddTile takes its first branch: the
  // mirror corner is 2 * A.x - C.x on C's row, a whole number. B, at the top, is the kite's tip.
  AddTile(map(0, k.phi), map(0, 0), map(-k.c18, k.h), 0);
}

void CDrovani2Doc::BuildDart() {
  const Constants k;
  WorkList().clear();
  const int w = m_nPageWidth;
  const double x0 = w / 2, y0 = m_nPageHeight / 7;
  auto map = [&](double u, double v) { return CVertex(x0 + w * u / 4, y0 + w * v / 4); };
  // The dart's axis runs from A at phi down to its tip B at phi + 1; unlike the kite's, these
  // corners are not truncated.
  AddTile(map(0, k.phi), map(0, k.phi1), map(k.c18, k.h), 1);
}

// Five kites, as ten kind 0 halves, all with their tip B at the common centre (0, phi).
void CDrovani2Doc::BuildSun() {
  const Constants k;
  WorkList().clear();
  const Unit b{0, k.phi};
  const Unit rows[10][2] = {
      {{0, k.phi2}, {k.c18, k.phi + k.h}},
      {{0, k.phi2}, {-k.c18, k.phi + k.h}},
      {{k.pc18, 1 + k.r5h}, {k.c18, k.phi + k.h}},
      {{k.pc18, 1 + k.r5h}, {k.pc18, k.r5h}},
      {{k.c18, k.s18}, {k.pc18, k.r5h}},
      {{k.c18, k.s18}, {0, 0}},
      {{-k.c18, k.s18}, {0, 0}},
      {{-k.c18, k.s18}, {-k.pc18, k.r5h}},
      {{-k.pc18, 1 + k.r5h}, {-k.c18, k.phi + k.h}},
      {{-k.pc18, 1 + k.r5h}, {-k.pc18, k.r5h}},
  };
  // Each row holds A and C of one half; the two rows of each pair share A, making one kite.
  for (const auto& r : rows) AddTriangle(r[0].u, r[0].v, b.u, b.v, r[1].u, r[1].v, 0);
}

// Five darts, as ten kind 1 halves whose tips B all meet at (0, phi).
void CDrovani2Doc::BuildStar() {
  const Constants k;
  WorkList().clear();
  const Unit b{0, k.phi};
  const Unit rows[10][2] = {
      {{0, k.phi1}, {k.c18, k.phi + k.h}},
      {{0, k.phi1}, {-k.c18, k.phi + k.h}},
      {{k.c18, k.s18 + k.phi}, {k.c18, k.phi + k.h}},
      {{k.c18, k.s18 + k.phi}, {k.pc18, k.r5h}},
      {{k.s36, k.c36}, {k.pc18, k.r5h}},
      {{k.s36, k.c36}, {0, 0}},
      {{-k.s36, k.c36}, {0, 0}},
      {{-k.s36, k.c36}, {-k.pc18, k.r5h}},
      {{-k.c18, k.s18 + k.phi}, {-k.pc18, k.r5h}},
      {{-k.c18, k.s18 + k.phi}, {-k.c18, k.phi + k.h}},
  };
  for (const auto& r : rows) AddTriangle(r[0].u, r[0].v, b.u, b.v, r[1].u, r[1].v, 1);
}

// One dart (the first pair) and two kites.
void CDrovani2Doc::BuildAce() {
  const Constants k;
  WorkList().clear();
  AddAll(*this, {
                    {{0, 1}, {0, 0}, {k.c18, k.h}, 1},
                    {{0, 1}, {0, 0}, {-k.c18, k.h}, 1},
                    {{k.c18, k.h}, {0, k.phi1}, {0, 1}, 0},
                    {{k.c18, k.h}, {0, k.phi1}, {k.pc18, 1 + k.r5h}, 0},
                    {{-k.c18, k.h}, {0, k.phi1}, {0, 1}, 0},
                    {{-k.c18, k.h}, {0, k.phi1}, {-k.pc18, 1 + k.r5h}, 0},
                });
}

// Two kites and two darts; the last four entries mirror the first four across the vertical axis.
void CDrovani2Doc::BuildDeuce() {
  const Constants k;
  WorkList().clear();
  const double y18 = 1 + k.c36;  // 1.809017
  AddAll(*this, {
                    {{0, 1}, {k.pc18, 0.5}, {0, 0}, 0},
                    {{0, 1}, {k.pc18, 0.5}, {k.s36, y18}, 0},
                    {{k.s36, y18}, {0, k.phi1}, {0, 1}, 1},
                    {{k.s36, y18}, {0, k.phi1}, {k.pc18, 1 + k.r5h}, 1},
                    {{0, 1}, {-k.pc18, 0.5}, {0, 0}, 0},
                    {{0, 1}, {-k.pc18, 0.5}, {-k.s36, y18}, 0},
                    {{-k.s36, y18}, {0, k.phi1}, {0, 1}, 1},
                    {{-k.s36, y18}, {0, k.phi1}, {-k.pc18, 1 + k.r5h}, 1},
                });
}

// Three kites (the first six entries) and two darts.
void CDrovani2Doc::BuildJack() {
  const Constants k;
  WorkList().clear();
  const double y29 = k.phi + k.h;  // 2.927051
  const double y21 = 1 + k.r5h;    // 2.118034
  AddAll(*this, {
                    {{0, k.phi}, {0, 0}, {-k.c18, k.h}, 0},
                    {{0, k.phi}, {0, 0}, {k.c18, k.h}, 0},
                    {{k.c18, y29}, {0, k.phi}, {k.pc18, y21}, 0},
                    {{k.c18, y29}, {0, k.phi}, {0, k.phi2}, 0},
                    {{-k.c18, y29}, {0, k.phi}, {0, k.phi2}, 0},
                    {{-k.c18, y29}, {0, k.phi}, {-k.pc18, y21}, 0},
                    {{-k.c18, k.h}, {-k.pc18, y21}, {0, k.phi}, 1},
                    {{-k.c18, k.h}, {-k.pc18, y21}, {-k.pc18, 0.5}, 1},
                    {{k.c18, k.h}, {k.pc18, y21}, {0, k.phi}, 1},
                    {{k.c18, k.h}, {k.pc18, y21}, {k.pc18, 0.5}, 1},
                });
}

// One dart (the first pair) and four kites.
void CDrovani2Doc::BuildQueen() {
  const Constants k;
  WorkList().clear();
  const double y29 = k.phi + k.h;  // 2.927051
  AddAll(*this, {
                    {{0, k.phi1}, {0, k.phi}, {k.c18, y29}, 1},
                    {{0, k.phi1}, {0, k.phi}, {-k.c18, y29}, 1},
                    {{k.c18, k.h}, {k.c18, y29}, {0, k.phi}, 0},
                    {{k.c18, k.h}, {k.c18, y29}, {k.tc18, k.phi}, 0},
                    {{-k.c18, k.h}, {-k.c18, y29}, {0, k.phi}, 0},
                    {{-k.c18, k.h}, {-k.c18, y29}, {-k.tc18, k.phi}, 0},
                    {{k.c18, k.h}, {0, 0}, {0, k.phi}, 0},
                    {{k.c18, k.h}, {0, 0}, {k.pc18, 0.5}, 0},
                    {{-k.c18, k.h}, {0, 0}, {0, k.phi}, 0},
                    {{-k.c18, k.h}, {0, 0}, {-k.pc18, 0.5}, 0},
                });
}

// Three darts (the first two pairs and the last) and two kites.
void CDrovani2Doc::BuildKing() {
  const Constants k;
  WorkList().clear();
  const double y30 = 2.75 + k.s18;  // 3.059017
  const double y20 = 1.75 + k.s18;  // 2.059017
  const double yn = 0.75 - k.c36;   // -0.059017
  AddAll(*this, {
                    {{0, 2.75}, {0, 1.75}, {k.c18, y30}, 1},
                    {{0, 2.75}, {0, 1.75}, {-k.c18, y30}, 1},
                    {{k.c18, y20}, {0, 1.75}, {k.c18, y30}, 1},
                    {{k.c18, y20}, {0, 1.75}, {k.pc18, 1.25}, 1},
                    {{0, 0.75}, {k.pc18, 1.25}, {0, 1.75}, 0},
                    {{0, 0.75}, {k.pc18, 1.25}, {k.s36, yn}, 0},
                    {{0, 0.75}, {-k.pc18, 1.25}, {0, 1.75}, 0},
                    {{0, 0.75}, {-k.pc18, 1.25}, {-k.s36, yn}, 0},
                    {{-k.c18, y20}, {0, 1.75}, {-k.c18, y30}, 1},
                    {{-k.c18, y20}, {0, 1.75}, {-k.pc18, 1.25}, 1},
                });
}

// Fills the work list with the chosen patch; a value outside the nine listed cases leaves the work
// list untouched.
void CDrovani2Doc::Build(Prototile which) {
  switch (which) {
    case Prototile::Dart: BuildDart(); break;
    case Prototile::Kite: BuildKite(); break;
    case Prototile::Ace: BuildAce(); break;
    case Prototile::Deuce: BuildDeuce(); break;
    case Prototile::Jack: BuildJack(); break;
    case Prototile::King: BuildKing(); break;
    case Prototile::Queen: BuildQueen(); break;
    case Prototile::Star: BuildStar(); break;
    case Prototile::Sun: BuildSun(); break;
  }
}

}  // namespace drovani2
