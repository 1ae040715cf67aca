/*
 * Tests how CAttractor reads and writes its code: the table that maps a case letter to kind,
 * dimension, order and coefficient count, the letter-to-coefficient mapping, random and
 * odometer-style codes, cloning, and the counted handle. Every test uses the Attractor fixture,
 * built on GlobalDefaultsTest, so a test may set globals such as g_defaults3D and g_pointsCount. A
 * code is one case letter followed by exactly the case's count of coefficient letters. FromCode
 * returns an object even for a refused code, and the tests check it with IsValid.
 */
#include <gtest/gtest.h>

#include <set>

#include "attract/attractor.h"
#include "test_host.h"

using namespace attract;
using attract::testing::GlobalDefaultsTest;
using attract::testing::ScriptedRandom;

namespace {
class Attractor : public GlobalDefaultsTest {};

// Builds the case letter followed by m fill letters; 'M' maps to a zero coefficient, so Code('E',
// 12) is "E" and twelve Ms, 13 characters.
std::string Code(char c, int m, char fill = 'M') {
  std::string code(static_cast<std::size_t>(m) + 1, fill);
  code[0] = c;
  return code;
}
}  // namespace

TEST_F(Attractor, CaseTableFollowsTheDecodingRule) {
  struct Row {
    char letter;
    int kind, d, o, m;
  };
  // Each row is letter, kind, D, O, M. For kinds 0 and 1, M is D times the number of monomials of
  // degree at most O in D variables: 'E' gives 2 * 6 = 12, 'P' gives 4 * 126 = 504.
  const Row rows[] = {{'E', 0, 2, 2, 12}, {'F', 0, 2, 3, 20},  {'G', 0, 2, 4, 30},  {'H', 0, 2, 5, 42},
                      {'I', 0, 3, 2, 30}, {'J', 0, 3, 3, 60},  {'K', 0, 3, 4, 105}, {'L', 0, 3, 5, 168},
                      {'M', 0, 4, 2, 60}, {'N', 0, 4, 3, 140}, {'O', 0, 4, 4, 280}, {'P', 0, 4, 5, 504},
                      {'Q', 1, 3, 2, 30}, {'R', 1, 3, 3, 60},  {'S', 1, 3, 4, 105}, {'T', 1, 3, 5, 168},
                      {'U', 1, 4, 2, 60}, {'V', 1, 4, 3, 140}, {'W', 1, 4, 4, 280}, {'X', 1, 4, 5, 504},
                      {'Y', 2, 4, 2, 10}, {'Z', 3, 4, 2, 14},  {'[', 4, 4, 2, 14},  {'\\', 5, 4, 2, 18},
                      {']', 6, 4, 2, 6},  {'^', 7, 4, 2, 9}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.letter);
    auto c = DecodeCase(r.letter);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, r.kind);
    EXPECT_EQ(c->dim, r.d);
    EXPECT_EQ(c->order, r.o);
    EXPECT_EQ(c->count, r.m);
    // A code of exactly M letters is accepted, one letter more or less is not.
    EXPECT_TRUE(CAttractor::FromCode(Code(r.letter, r.m))->IsValid());
    EXPECT_FALSE(CAttractor::FromCode(Code(r.letter, r.m - 1))->IsValid());
    EXPECT_FALSE(CAttractor::FromCode(Code(r.letter, r.m + 1))->IsValid());
  }
  // Letters just outside the table, a lower-case letter and NUL are refused both by DecodeCase and
  // by FromCode.
  for (char bad : {'D', '_', 'A', 'e', '\0'}) {
    EXPECT_FALSE(DecodeCase(bad));
    EXPECT_FALSE(CAttractor::FromCode(Code(bad, 12))->IsValid());
  }
  EXPECT_FALSE(CAttractor::FromCode("")->IsValid());
}

TEST_F(Attractor, CodeLettersGiveTheirCoefficients) {
  // Coefficients step by 0.1 per letter from 'M' = 0: 'W' is ten letters on (1.0), '?' fourteen
  // back (-1.4), 'P' three on (0.3).
  CAttractorRef a = CAttractor::FromCode("EWM?MPMMWMMMM");
  ASSERT_TRUE(a->IsValid());
  const float expected[13] = {0, 1.0f, 0, -1.4f, 0, 0.3f, 0, 0, 1.0f, 0, 0, 0, 0};
  for (int k = 1; k <= 12; ++k) EXPECT_FLOAT_EQ(a->Coefficient(k), expected[k]) << k;
  EXPECT_EQ(CoefficientOf('A'), -1.2f);
  EXPECT_EQ(CoefficientOf('Z'), 1.3f);
  EXPECT_EQ(CoefficientOf('M'), 0.0f);
  EXPECT_EQ(CoefficientOf('a'), 2.0f);

  // A refused code leaves the object as it was.
  EXPECT_FALSE(a->SetCode("FMM"));
  EXPECT_EQ(a->Code(), "EWM?MPMMWMMMM");
  EXPECT_EQ(a->Dim(), 2);
  EXPECT_EQ(a->CoefficientCount(), 12);
}

TEST_F(Attractor, SetCodeAndRandomizeTakeTheDefaultsOfTheDimension) {
  g_defaults3D.x0 = 0.25f;
  g_defaults3D.colorB = 4;
  g_pointsCount = 1234;
  CAttractorRef a = CAttractor::FromCode(Code('I', 30));
  EXPECT_EQ(a->m_display.x0, 0.25f);
  EXPECT_EQ(a->m_display.colorB, 4);
  EXPECT_EQ(a->m_nPoints, 1234);
  ScriptedRandom r({0});
  CAttractorRef b = CAttractor::FromCase('E', r);
  // 'E' is two-dimensional, so it takes the 2D x0 of 0.05 and not the 0.25 set for 3D.
  EXPECT_EQ(b->m_display.x0, 0.05f);
  EXPECT_EQ(b->m_fov, 60.0f);
  EXPECT_EQ(b->m_zoom, 2.5f);
}

TEST_F(Attractor, RandomizeDrawsLettersAToYOnly) {
  // Each draw picks letter index draw * 25 / 32767, truncated: 16383 gives 12.4996 ('M'), 1310
  // gives 0.9995 ('A'), 1311 gives 1.0003 ('B').
  ScriptedRandom edges({0, 32767, 16383, 1310, 1311});
  CAttractorRef a = CAttractor::FromCase('E', edges);
  ASSERT_TRUE(a->IsValid());
  // 32767 * 25/32767 in double is 24.99999998: "Y", never "Z".
  EXPECT_EQ(a->Code().substr(0, 6), "EAYMAB");
  EXPECT_FLOAT_EQ(a->Coefficient(2), 1.2f);

  // 200 codes of 504 letters are enough draws to reach every letter from 'A' to 'Y'.
  Rand15 random(12345);
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(a->Randomize('P', random));
    for (char c : a->Code().substr(1)) seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 25u);
  EXPECT_EQ(*seen.begin(), 'A');
  EXPECT_EQ(*seen.rbegin(), 'Y');
  EXPECT_EQ(a->Code().size(), 505u);
  EXPECT_FALSE(a->Randomize('_', random));
  EXPECT_FALSE(CAttractor::FromCase('D', random)->IsValid());
}

TEST_F(Attractor, SequenceStepsLikeAnOdometer) {
  struct Case {
    const char* code;
    int pos;
    bool next;
    const char* result;
  };
  // Stepping changes the letter at pos and carries Z to A (or borrows A to Z) into the lower
  // position; position 12 going from 'Y' to 'Z' has no carry.
  const Case cases[] = {
      {"EMMZMMMMMMMMM", 3, true, "EMNAMMMMMMMMM"},
      {"EZZMMMMMMMMMM", 2, true, "EAAMMMMMMMMMM"},   // the carry out of position 1 is dropped
      {"EAMMMMMMMMMMM", 1, false, "EZMMMMMMMMMMM"},  // and so is the borrow
      {"EMAAMMMMMMMMM", 3, false, "ELZZMMMMMMMMM"},
      {"EMMMMMMMMMMMY", 12, true, "EMMMMMMMMMMMZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CAttractorRef a = CAttractor::FromCode(c.code);
    while (a->SequencePosition() != c.pos) a->IncrementPosition();
    c.next ? a->SequenceNext() : a->SequencePrevious();
    EXPECT_EQ(a->Code(), c.result);
    // Coefficients follow the letters within 1e-5.
    for (int k = 1; k <= 12; ++k) EXPECT_NEAR(a->Coefficient(k), CoefficientOf(a->Code()[k]), 1e-5) << k;
  }
  CAttractorRef a = CAttractor::FromCode(Code('E', 12));
  EXPECT_EQ(a->SequencePosition(), 1);
  a->DecrementPosition();
  EXPECT_EQ(a->SequencePosition(), 12);
  a->IncrementPosition();
  EXPECT_EQ(a->SequencePosition(), 1);
}

TEST_F(Attractor, CloneRecomputesCoefficientsAndCopiesTheRest) {
  CAttractorRef a = CAttractor::FromCode(Code('E', 12));
  // Repeated steps let a's coefficients drift from their letters, so the exact check on the clone
  // shows it derives them from its code.
  for (int i = 0; i < 300; ++i) a->SequenceNext();  // drifts by repeated additions of 0.1
  a->m_display.x0 = 0.5f;
  a->m_display.bgColor = {0.1f, 0.2f, 0.3f};
  a->m_fov = 45, a->m_zoom = 3, a->m_yaw = 10, a->m_pitch = 20, a->m_tx = 0.1f, a->m_ty = -0.2f;
  a->m_nPoints = 7777;
  a->m_l = 0.5f, a->m_f = 1.5f;
  a->IncrementPosition();
  a->MakeThumbnail();

  CAttractorRef c = a->Clone();
  EXPECT_NE(c.get(), a.get());
  EXPECT_EQ(c->Code(), a->Code());
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(c->Coefficient(k), CoefficientOf(c->Code()[k]));
  EXPECT_EQ(c->m_display.x0, 0.5f);
  EXPECT_EQ(c->m_display.bgColor, a->m_display.bgColor);
  EXPECT_EQ(c->m_fov, 45);
  EXPECT_EQ(c->m_zoom, 3);
  EXPECT_EQ(c->m_yaw, 10);
  EXPECT_EQ(c->m_pitch, 20);
  EXPECT_EQ(c->m_tx, 0.1f);
  EXPECT_EQ(c->m_ty, -0.2f);
  EXPECT_EQ(c->m_nPoints, 7777);
  EXPECT_EQ(c->SequencePosition(), 2);
  EXPECT_EQ(c->Thumbnail(), a->Thumbnail());
  // The clone starts with zero m_l and m_f instead of copying them.
  EXPECT_EQ(c->m_l, 0);
  EXPECT_EQ(c->m_f, 0);
  // ResetView puts the view back at fov 60, zoom 2.5 and no translation.
  c->ResetView();
  EXPECT_EQ(c->m_fov, 60);
  EXPECT_EQ(c->m_zoom, 2.5f);
  EXPECT_EQ(c->m_tx, 0);
}

TEST_F(Attractor, HandlesShareOneObject) {
  CAttractorRef a = CAttractor::FromCode(Code('E', 12));
  // UseCount counts the handles that share the object.
  EXPECT_EQ(a.UseCount(), 1);
  {
    CAttractorRef b = a;
    CAttractorRef c;
    c = b;
    c = c;  // self-assignment keeps the object
    EXPECT_EQ(a.UseCount(), 3);
    EXPECT_EQ(c->Code(), a->Code());
  }
  EXPECT_EQ(a.UseCount(), 1);
  CAttractorRef m = std::move(a);
  // A moved-from handle is empty.
  EXPECT_FALSE(a);
  EXPECT_EQ(m.UseCount(), 1);
  m.Release();
  EXPECT_FALSE(m);
}
