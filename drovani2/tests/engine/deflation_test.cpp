// The deflation rule and the prototile patches it starts from.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "drovani2/document.h"
#include "geometry_check.h"

namespace drovani2 {
namespace {

using testing::Dist;
using testing::IsHalfTile;

// Checks the deflation rule and the patches the document starts from: a kind 0 half splits into
// three halves and a kind 1 half into two, at points set by the golden ratio, and each inserted
// patch is made of true half tiles in mirror pairs that do not overlap. Kinds, declared here,
// counts halves of kind 0 and kind 1, so each generation can be checked against the rule that x
// kind 0 and y kind 1 halves become 2x + y and x + y. Further tests pin the kite's whole corners,
// the unit-to-page mapping, AddTile's mirror and how a 15-bit generator value picks a new
// document's first patch.
std::pair<int, int> Kinds(const TriangleList& list) {
  int x = 0, y = 0;
  for (const CTriangle& t : list) (t.m_nKind == 0 ? x : y)++;
  return {x, y};
}

TEST(Deflation, KiteHalfSplitsIntoThreeAtTheGoldenPoints) {
  const double phi = Phi();
  // Half kite with AB on the x axis: A (0, 0), B (phi, 0), C at distance 1 from A and phi from B.
  const double ca = std::cos(72 * M_PI / 180), sa = std::sin(72 * M_PI / 180);
  const CTriangle t(CVertex(0, 0), CVertex(phi, 0), CVertex(ca, sa), 0);
  ASSERT_TRUE(IsHalfTile(t));
  TriangleList out;
  Deflator().Deflate(t, out);
  ASSERT_EQ(out.size(), 3u);
  // P lies on AB at phi / phi^2 = 1/phi, about 0.618 from A; the first child starts at P and takes
  // the parent's C and A as its B and C.
  const CVertex p(phi / (phi * phi), 0);
  EXPECT_NEAR(out[0].m_A.x, p.x, 1e-15);
  EXPECT_EQ(out[0].m_A.y, 0.0);
  EXPECT_EQ(out[0].m_B, t.m_C);
  EXPECT_EQ(out[0].m_C, t.m_A);
  EXPECT_EQ(out[0].m_nKind, 0);
  EXPECT_EQ(out[1].m_nKind, 0);
  EXPECT_EQ(out[2].m_nKind, 1);
  // Q on BC at |BC| / phi^2 from B.
  EXPECT_NEAR(Dist(out[2].m_A, t.m_B), Dist(t.m_B, t.m_C) / (phi * phi), 1e-12);
  // Each child is again a half tile, its side CA shrunk from 1 to 1/phi, the scale step of one
  // generation.
  for (const CTriangle& c : out) {
    EXPECT_TRUE(IsHalfTile(c));
    EXPECT_NEAR(Dist(c.m_C, c.m_A), 1.0 / phi, 1e-12);
  }
}

TEST(Deflation, DartHalfSplitsIntoTwoWithRAtOneOverPhi) {
  const double phi = Phi();
  // Half dart: A (0, 0), B (1, 0), C at 108 degrees from AB with CA = 1.
  const CTriangle u(CVertex(0, 0), CVertex(1, 0), CVertex(std::cos(108 * M_PI / 180), std::sin(108 * M_PI / 180)), 1);
  ASSERT_TRUE(IsHalfTile(u));
  TriangleList out;
  // A kind 1 half gives one half of each kind: the first keeps A and B and ends at R on BC, the
  // second runs from R to the parent's C and back to A.
  Deflator().Deflate(u, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].m_nKind, 0);
  EXPECT_EQ(out[1].m_nKind, 1);
  EXPECT_EQ(out[0].m_A, u.m_A);
  EXPECT_EQ(out[0].m_B, u.m_B);
  EXPECT_EQ(out[1].m_A, out[0].m_C);  // R
  EXPECT_EQ(out[1].m_B, u.m_C);
  EXPECT_EQ(out[1].m_C, u.m_A);
  EXPECT_NEAR(Dist(u.m_B, out[0].m_C), Dist(u.m_B, u.m_C) / phi, 1e-12);
  for (const CTriangle& ch : out) {
    EXPECT_TRUE(IsHalfTile(ch));
    EXPECT_NEAR(Dist(ch.m_C, ch.m_A), 1.0 / phi, 1e-12);
  }
}

struct PatchCase {
  Prototile which;
  const char* name;
  std::size_t count;
};
// Counts are of halves, two per tile, so the ace is three tiles and the sun and star five each.
const PatchCase kPatches[] = {
    {Prototile::Kite, "kite", 2},   {Prototile::Dart, "dart", 2},  {Prototile::Ace, "ace", 6},
    {Prototile::Deuce, "deuce", 8}, {Prototile::Jack, "jack", 10}, {Prototile::Queen, "queen", 10},
    {Prototile::King, "king", 10},  {Prototile::Sun, "sun", 10},   {Prototile::Star, "star", 10},
};

TEST(Patches, EveryPatchIsMadeOfTrueHalfTilesAndDeflatesByTheRule) {
  const double phi = Phi();
  const double unit = 7000;  // one unit of the builders on the default page
  for (const PatchCase& pc : kPatches) {
    SCOPED_TRACE(pc.name);
    CDrovani2Doc doc(nullptr);
    doc.InsertPrototile(pc.which);
    TriangleList list = doc.Current();
    ASSERT_EQ(list.size(), pc.count);
    // The kite is snapped to whole page units; its proportions hold to that precision.
    const double tol = pc.which == Prototile::Kite ? 5e-4 : 1e-6;
    double side = unit;
    for (const CTriangle& t : list) {
      EXPECT_TRUE(IsHalfTile(t, tol));
      EXPECT_NEAR(Dist(t.m_C, t.m_A), side, side * tol);
    }
    // Over three generations CA shrinks by phi each time, 7000 to about 4326, 2674 and 1652, while
    // the kind counts follow (2x + y, x + y).
    for (int generation = 1; generation <= 3; ++generation) {
      TriangleList next;
      DeflateAll(list, next);
      const auto [x, y] = Kinds(list);
      EXPECT_EQ(Kinds(next), std::make_pair(2 * x + y, x + y));
      side /= phi;
      for (const CTriangle& t : next) {
        ASSERT_TRUE(IsHalfTile(t, tol));
        ASSERT_NEAR(Dist(t.m_C, t.m_A), side, side * tol);
      }
      list.swap(next);
    }
  }
}

// Which side of the line pq the point v lies on (positive, negative or about zero).
double Side(const CVertex& p, const CVertex& q, const CVertex& v) {
  // The cross product of pq and pv; its size is |pq| times v's distance from the line, so dividing
  // by |pq| gives a distance in page units.
  return (q.x - p.x) * (v.y - p.y) - (q.y - p.y) * (v.x - p.x);
}
bool StrictlyInside(const CTriangle& t, const CVertex& v, double eps) {
  const double s1 = Side(t.m_A, t.m_B, v), s2 = Side(t.m_B, t.m_C, v), s3 = Side(t.m_C, t.m_A, v);
  // Accepting all three signs positive or all negative makes the test hold for either winding; eps
  // of 1.0 keeps points on or near a shared edge from counting as inside.
  return (s1 > eps && s2 > eps && s3 > eps) || (s1 < -eps && s2 < -eps && s3 < -eps);
}

TEST(Patches, HalvesPairUpIntoTilesThatDoNotOverlap) {
  for (const PatchCase& pc : kPatches) {
    SCOPED_TRACE(pc.name);
    CDrovani2Doc doc(nullptr);
    doc.InsertPrototile(pc.which);
    const TriangleList list = doc.Current();
    const double tol = 1e-3;  // page units; the kite is snapped to whole ones
    // Rows 2k and 2k + 1 are the two mirror halves of one tile: same axis, C on either side.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
      const CTriangle &h = list[i], &g = list[i + 1];
      EXPECT_EQ(h.m_nKind, g.m_nKind) << i;
      EXPECT_NEAR(Dist(h.m_A, g.m_A), 0, tol) << i;
      EXPECT_NEAR(Dist(h.m_B, g.m_B), 0, tol) << i;
      // A negative product puts the two C corners on opposite sides of the common axis AB.
      EXPECT_LT(Side(h.m_A, h.m_B, h.m_C) * Side(h.m_A, h.m_B, g.m_C), 0) << i;
      // The midpoint of the two C corners must lie on AB, as it does when each C is the other's
      // mirror image.
      const CVertex foot((h.m_C.x + g.m_C.x) / 2, (h.m_C.y + g.m_C.y) / 2);
      EXPECT_NEAR(Side(h.m_A, h.m_B, foot) / Dist(h.m_A, h.m_B), 0, tol) << i;
    }
    // No half covers a point well inside another one (its centroid, points near its corners).
    for (std::size_t i = 0; i < list.size(); ++i) {
      const CTriangle& t = list[i];
      const CVertex g((t.m_A.x + t.m_B.x + t.m_C.x) / 3, (t.m_A.y + t.m_B.y + t.m_C.y) / 3);
      std::vector<CVertex> probes{g};
      for (const CVertex* v : {&t.m_A, &t.m_B, &t.m_C})
        probes.emplace_back(v->x + (g.x - v->x) * 0.1, v->y + (g.y - v->y) * 0.1);
      for (std::size_t j = 0; j < list.size(); ++j) {
        if (j == i) continue;
        for (const CVertex& p : probes) EXPECT_FALSE(StrictlyInside(list[j], p, 1.0)) << i << " in " << j;
      }
    }
  }
}

// Ten kind 0 halves give (20, 10), then (2·20 + 10, 20 + 10) = (50, 30), 80 in all; one more step
// would give 130 + 80 = 210, the count DeflatedCount reports.
TEST(Patches, SunDeflatesTo30ThenTo80) {
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Sun);
  EXPECT_EQ(Kinds(doc.Current()), std::make_pair(10, 0));
  TriangleList g1, g2;
  DeflateAll(doc.Current(), g1);
  DeflateAll(g1, g2);
  EXPECT_EQ(Kinds(g1), std::make_pair(20, 10));
  EXPECT_EQ(Kinds(g2), std::make_pair(50, 30));
  EXPECT_EQ(DeflatedCount(g2), 210u);
}

TEST(Patches, KiteHasWholeCornersOnTheDefaultPageAndTheDartDoesNot) {
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Kite);
  const TriangleList& k = doc.Current();
  ASSERT_EQ(k.size(), 2u);
  // Both halves share A and B on the vertical axis x = 14000, and their C corners mirror across
  // it: 7342 + 20658 = 28000.
  EXPECT_EQ(k[0], CTriangle(CVertex(14000, 15326), CVertex(14000, 4000), CVertex(7342, 13163), 0));
  EXPECT_EQ(k[1], CTriangle(CVertex(14000, 15326), CVertex(14000, 4000), CVertex(20658, 13163), 0));

  doc.InsertPrototile(Prototile::Dart);
  const TriangleList& d = doc.Current();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].m_nKind, 1);
  // The dart's corners, unlike the kite's, are left off whole page units.
  EXPECT_NE(d[0].m_A.y, std::trunc(d[0].m_A.y));
  EXPECT_DOUBLE_EQ(d[0].m_C.x + d[1].m_C.x, 28000.0);  // mirrored across the vertical axis
}

TEST(Patches, UnitCoordinatesMapWithIntegerOffsetsAndTheWidthAsScale) {
  CDrovani2Doc doc(nullptr);
  doc.m_nPageWidth = 1001;
  doc.m_nPageHeight = 701;
  doc.WorkList().clear();
  // With a page 1001 wide, one unit maps to 1001 / 4 = 250.25 page units, and the offsets 500 and
  // 100 are whole numbers.
  doc.AddTriangle(0, 0, 1, 0, 0, 1, 1);
  const CTriangle& t = doc.WorkList().at(0);
  EXPECT_EQ(t.m_A, CVertex(500, 100));
  EXPECT_EQ(t.m_B, CVertex(500 + 1001 / 4.0, 100));
  EXPECT_EQ(t.m_C, CVertex(500, 100 + 1001 / 4.0));
}

TEST(Patches, AddTileMirrorsAcrossAnObliqueAxis) {
  CDrovani2Doc doc(nullptr);
  doc.WorkList().clear();
  doc.AddTile(CVertex(0, 0), CVertex(10, 10), CVertex(10, 0), 0);
  // The second half's C is (10, 0) mirrored across the line from (0, 0) to (10, 10), which gives
  // (0, 10).
  const CVertex c = doc.WorkList().at(1).m_C;
  EXPECT_NEAR(c.x, 0, 1e-12);
  EXPECT_NEAR(c.y, 10, 1e-12);
}

TEST(NewDocument, FirstPatchFollowsTheGeneratorValue) {
  // k = (int)(n / 32767 * 8): the sun only for the largest value.
  const std::pair<int, Prototile> cases[] = {
      {0, Prototile::Dart},      {4095, Prototile::Dart},  {4096, Prototile::Kite},  {8192, Prototile::Ace},
      {12288, Prototile::Deuce}, {16384, Prototile::Jack}, {20480, Prototile::King}, {24576, Prototile::Queen},
      {28672, Prototile::Star},  {32766, Prototile::Star}, {32767, Prototile::Sun},
  };
  // For example 4095 / 32767 · 8 is just under 1 and gives the dart, 4096 is just over 1 and gives
  // the kite, and 32766 stays under 8, so only 32767 reaches the sun.
  for (auto [n, want] : cases) EXPECT_EQ(CDrovani2Doc::FirstPatchChoice(n), want) << n;

  CDrovani2Doc doc(nullptr);
  doc.m_nSet = 3;
  // A new document holds the sun's ten halves, resets the settings to their defaults though m_nSet
  // was changed, and enables deflation.
  ASSERT_TRUE(doc.OnNewDocument(32767));
  EXPECT_EQ(doc.CurrentCount(), 10u);
  EXPECT_EQ(doc.Current()[0].m_nKind, 0);
  EXPECT_EQ(static_cast<const DocumentSettings&>(doc), DocumentSettings{});
  EXPECT_TRUE(doc.IsDeflateEnabled());
  // A second new document replaces the list and sets the current index back to 0.
  ASSERT_TRUE(doc.OnNewDocument(4096));
  EXPECT_EQ(doc.CurrentCount(), 2u);
  EXPECT_EQ(doc.CurrentIndex(), 0);
}

TEST(NewDocument, GeneratorHasTheClassicRangeAndSeedRule) {
  std::tm t{};
  t.tm_sec = 0;
  t.tm_min = 37;
  // The seed is the product seconds · minutes · 5000, so a zero second gives seed 0 and 12 seconds
  // past minute 37 gives 2,220,000.
  EXPECT_EQ(FirstPatchSeed(t), 0u);
  t.tm_sec = 12;
  EXPECT_EQ(FirstPatchSeed(t), 12u * 37u * 5000u);
  // Two generators with one seed must give the same sequence, and 200000 draws must reach both
  // ends of the range 0 to 32767.
  Random15 a(FirstPatchSeed(t)), b(FirstPatchSeed(t));
  int lo = 32767, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    const int v = a.Next();
    ASSERT_EQ(v, b.Next());
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
  // A new document from the clock holds one of the nine patches.
  CDrovani2Doc doc(nullptr);
  ASSERT_TRUE(doc.OnNewDocument());
  const std::size_t n = doc.CurrentCount();
  // The nine patches hold 2, 6, 8 or 10 halves, so any other count means no patch was inserted.
  EXPECT_TRUE(n == 2 || n == 6 || n == 8 || n == 10) << n;
}

}  // namespace
}  // namespace drovani2
