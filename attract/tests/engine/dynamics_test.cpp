#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "attract/attractor.h"
#include "test_host.h"

using namespace attract;
using attract::testing::GlobalDefaultsTest;

namespace {

class Dynamics : public GlobalDefaultsTest {};

// Code of case `c` with M coefficients "M" (zero) except the given 1-based positions.
std::string CodeWith(char c, std::initializer_list<std::pair<int, char>> letters) {
  std::string code(1, c);
  code.append(static_cast<std::size_t>(DecodeCase(c)->count), 'M');
  for (auto [k, l] : letters) code[static_cast<std::size_t>(k)] = l;
  return code;
}

Point4 StepOnce(const std::string& code, Point4 p, int i = 0) {
  CAttractorRef a = CAttractor::FromCode(code);
  EXPECT_TRUE(a->IsValid()) << code;
  Point4 out;
  a->Step(p, out, i);
  return out;
}

int Pixel(const CAttractor& a, int col, int row) {
  return a.Thumbnail()[static_cast<std::size_t>((col + 32 * row) * 3)];
}

}  // namespace

TEST_F(Dynamics, StartupCodeIsTheHenonMap) {
  Point4 p = StepOnce("EWM?MPMMWMMMM", {0.05f, 0.05f, 0.05f, 0.05f});
  EXPECT_NEAR(p[0], 1.0115f, 1e-6);
  EXPECT_NEAR(p[1], 0.05f, 1e-7);
  EXPECT_EQ(p[2], 0.0f);  // D = 2 clears z and w
  EXPECT_EQ(p[3], 0.0f);
  Point4 id = StepOnce(CodeWith('E', {{2, 'W'}, {11, 'W'}}), {0.3f, -0.7f, 5, 5});
  EXPECT_EQ(id, (Point4{0.3f, -0.7f, 0, 0}));
}

TEST_F(Dynamics, PolynomialTermsComeInDepthFirstOrder) {
  const float x = 2, y = 3, z = 5;
  struct Case {
    char c;
    std::vector<float> terms;
  };
  const Case cases[] = {
      {'E', {1, x, x * x, x * y, y, y * y}},
      {'F', {1, x, x * x, x * x * x, x * x * y, x * y, x * y * y, y, y * y, y * y * y}},
      {'I', {1, x, x * x, x * y, x * z, y, y * y, y * z, z, z * z}},
  };
  for (const Case& c : cases) {
    const int per = static_cast<int>(c.terms.size());
    const int dim = DecodeCase(c.c)->dim;
    ASSERT_EQ(per * dim, DecodeCase(c.c)->count);
    for (int j = 0; j < dim; ++j)
      for (int t = 0; t < per; ++t) {
        Point4 out = StepOnce(CodeWith(c.c, {{j * per + t + 1, 'W'}}), {x, y, z, 7});
        for (int k = 0; k < 4; ++k)
          EXPECT_FLOAT_EQ(out[k], k == j ? c.terms[t] : 0.0f) << c.c << " coordinate " << j << " term " << t;
      }
  }
  // Order 5 in four variables: 126 monomials per coordinate, the last is w^5.
  Point4 out = StepOnce(CodeWith('P', {{126, 'W'}}), {1, 1, 1, 2});
  EXPECT_FLOAT_EQ(out[0], 32);
}

TEST_F(Dynamics, DifferentialEquationsTakeAnEulerStep) {
  // dx/dt = 1 + x with step 0.1; y and z stand still; w cleared for D = 3.
  Point4 out = StepOnce(CodeWith('Q', {{1, 'W'}, {2, 'W'}}), {0.5f, 2, 3, 9});
  EXPECT_FLOAT_EQ(out[0], 0.5f + 0.1f * 1.5f);
  EXPECT_FLOAT_EQ(out[1], 2);
  EXPECT_FLOAT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 0);
}

TEST_F(Dynamics, SpecialFamilies) {
  g_pointsCount = 200;
  // "Y": x' = a1 + a4 |x|, y' = a6 + a10 |y|; z' = x^2 + y^2, w' = i / N.
  Point4 p = StepOnce(CodeWith('Y', {{1, 'N'}, {4, 'W'}, {6, 'O'}, {10, 'C'}}), {-2, -3, 0, 0}, 50);
  EXPECT_FLOAT_EQ(p[0], 0.1f + 2);
  EXPECT_FLOAT_EQ(p[1], 0.2f - 3);
  EXPECT_FLOAT_EQ(p[2], 13);
  EXPECT_FLOAT_EQ(p[3], 0.25f);

  // "Z": T(a4 x + 0.5) AND T(a5 y + 0.5) + (T(a6 x + 0.5) OR T(a7 y + 0.5)) with a = 1.
  p = StepOnce(CodeWith('Z', {{4, 'W'}, {5, 'W'}, {6, 'W'}, {7, 'W'}}), {6.2f, 3.9f, 0, 0});
  EXPECT_FLOAT_EQ(p[0], (6 & 4) + (6 | 4));
  // Far outside the integer range the conversions saturate instead of being undefined.
  p = StepOnce(CodeWith('Z', {{4, 'W'}, {5, 'W'}, {6, 'W'}, {7, 'W'}}), {1e30f, -1e30f, 0, 0});
  EXPECT_TRUE(std::isfinite(p[0]));
  p = StepOnce(CodeWith('Z', {{4, 'W'}, {6, 'W'}}), {NAN, INFINITY, 0, 0});
  EXPECT_TRUE(std::isnan(p[0]));

  // "[": a4 |x|^a5 with a4 = 1, a5 = 1.3.
  p = StepOnce(CodeWith('[', {{4, 'W'}, {5, 'Z'}}), {-2, 0, 0, 0});
  EXPECT_NEAR(p[0], std::pow(2.0, 1.3), 1e-5);

  // "\": a4 sin(a5 x + a6) with a4 = a5 = 1.
  p = StepOnce(CodeWith('\\', {{4, 'W'}, {5, 'W'}}), {0.5f, 0, 0, 0});
  EXPECT_NEAR(p[0], std::sin(0.5), 1e-6);

  // "]": a6 = -1.3 makes the angle infinite and the point not a number.
  p = StepOnce(CodeWith(']', {{6, '@'}}), {0.1f, 0.2f, 0, 0});
  EXPECT_TRUE(std::isnan(p[0]));
  // With a6 = 0 the angle is 2 pi / 13: a plain rotation of (1, 0).
  p = StepOnce(CodeWith(']', {}), {1, 0, 0, 0});
  EXPECT_NEAR(p[0], std::cos(6.2831855 / 13), 1e-6);
  EXPECT_NEAR(p[1], -std::sin(6.2831855 / 13), 1e-6);

  // "^": the phase grows by 0.1 (a9 + 1.3) and wraps once past 2 pi.
  CAttractorRef osc = CAttractor::FromCode(CodeWith('^', {{9, 'Z'}}));
  Point4 q{0.1f, 0.1f, 0, 0};
  for (int i = 0; i < 200; ++i) {
    Point4 n;
    osc->Step(q, n, i);
    if (n[2] > q[2]) {
      EXPECT_NEAR(n[2] - q[2], 0.26f, 1e-5);
    }
    ASSERT_GE(n[2], 0.0f);
    ASSERT_LE(n[2], 6.2831855f);
    EXPECT_FLOAT_EQ(n[3], i / 200.0f);
    q = n;
  }
}

TEST_F(Dynamics, SampleAndNormalizeUseTheBoxAfterTheTransient) {
  CAttractorRef a = CAttractor::FromCode("EWM?MPMMWMMMM");
  std::vector<Point4> pts(2000);
  Point4 mn, mx;
  a->Sample(pts.data(), 2000, mn, mx);
  for (int i = 100; i < 2000; ++i)
    for (int k = 0; k < 2; ++k) {
      ASSERT_GE(pts[i][k], mn[k]);
      ASSERT_LE(pts[i][k], mx[k]);
    }
  CAttractor::Normalize(pts.data(), 2000, mn, mx);
  float lo = 1, hi = -1;
  for (int i = 100; i < 2000; ++i) lo = std::min(lo, pts[i][0]), hi = std::max(hi, pts[i][0]);
  EXPECT_NEAR(lo, -1, 1e-6);
  EXPECT_NEAR(hi, 1, 1e-6);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(pts[i][2], 0.0f);  // constant coordinate stays at 0

  // Fewer than 101 points: no box, and normalising with it changes nothing.
  Point4 few[50];
  a->Sample(few, 50, mn, mx);
  EXPECT_EQ(mn, (Point4{0, 0, 0, 0}));
  EXPECT_EQ(mx, mn);
}

TEST_F(Dynamics, ThumbnailCountsHitsInGreySteps) {
  // The identity keeps every point on the start point: one pixel in the middle, black.
  CAttractorRef still = CAttractor::FromCode(CodeWith('E', {{2, 'W'}, {11, 'W'}}));
  still->MakeThumbnail();
  int dark = 0;
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 32; ++col) {
      int v = Pixel(*still, col, row);
      if (col == 15 && row == 15) EXPECT_EQ(v, 0);
      else if (v != 255) ++dark;
    }
  EXPECT_EQ(dark, 0);

  // x' = x, y' = -y: y alternates between +1 and -1 after normalising; +1 lands in row 0, the
  // first row in memory, which the bottom-up bitmap shows at the bottom.
  CAttractorRef flip = CAttractor::FromCode(CodeWith('E', {{2, 'W'}, {11, 'C'}}));
  flip->MakeThumbnail();
  EXPECT_EQ(Pixel(*flip, 15, 0), 0);
  EXPECT_EQ(Pixel(*flip, 15, 31), 0);
  EXPECT_EQ(Pixel(*flip, 15, 15), 255);
  for (std::size_t b = 0; b < flip->Thumbnail().size(); b += 3)
    EXPECT_TRUE(flip->Thumbnail()[b] == flip->Thumbnail()[b + 1] && flip->Thumbnail()[b] == flip->Thumbnail()[b + 2]);
}

TEST_F(Dynamics, ThumbnailOfADivergingTrajectoryStaysInsideThePicture) {
  // x' = 1.3 + 1.3 x^2 overflows to infinity within a few steps; "Z" codes with huge
  // coefficients do the same through the integer conversions. Run under ASan and UBSan.
  for (const std::string& code : {CodeWith('E', {{1, 'Z'}, {3, 'Z'}}), CodeWith('Z', {{2, 'z'}, {4, 'z'}, {5, 'z'}}),
                                  CodeWith('[', {{4, 'W'}, {5, 'A'}}), CodeWith(']', {{6, '@'}})}) {
    CAttractorRef a = CAttractor::FromCode(code);
    ASSERT_TRUE(a->IsValid());
    a->MakeThumbnail();
    for (std::uint8_t v : a->Thumbnail()) ASSERT_TRUE(v == 255 || v % 15 == 0 || v == 0);
  }
  CAttractorRef invalid = CAttractor::FromCode("E");
  invalid->MakeThumbnail();  // nothing to draw
  EXPECT_EQ(invalid->Thumbnail()[0], 0);
}
