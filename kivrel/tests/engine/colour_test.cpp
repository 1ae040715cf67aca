#include "arc_cosine.h"
#include "kivrel/cloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace kivrel;

namespace {

const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};

struct StopsGuard {
  std::vector<Rgb> saved = stops;
  ~StopsGuard() { stops = saved; }
};

Attractor lorenz() {
  Attractor a;
  a.params = {10, 28, 2.6667, 0.02, 0};
  a.min_corner = {-20, -25, 5};
  a.max_corner = {20, 25, 45};
  a.max_step = 3;
  return a;
}

}  // namespace

TEST(Gradient, LooksUpStops) {
  StopsGuard guard;
  struct Case {
    std::vector<Rgb> stops;
    double min, max, value;
    Rgb expected;
  } cases[] = {
      {{red, blue}, 0, 1, 0.5, {127, 0, 127}},  // channels truncated
      {{red, blue}, 0, 1, 0, red},
      {{red, blue}, 0, 1, -4, red},
      {{red, blue}, 0, 1, 1, blue},
      {{red, blue}, 0, 1, 7, blue},
      {{red, blue}, 0, 1, std::nan(""), {0, 0, 0}},
      {{}, 0, 1, 0.5, {0, 0, 0}},
      {{green}, 0, 1, 0.3, green},
      {{red, blue}, 2, 2, 2.5, red},  // empty range: first stop
      {{red, green, blue}, 0, 1, 0.75, {0, 127, 127}},
      {{red, green, blue}, 0, 1, 0.5, green},
      {{red, green, blue}, 0, 2, 0.5, {127, 127, 0}},
      {{red, blue}, 0.1, 0.05, 0.07, red},  // reversed range never interpolates
      {{red, blue}, 0, 1, INFINITY, blue},
  };
  for (const auto& c : cases) {
    stops = c.stops;
    const Gradient g(c.min, c.max);
    EXPECT_EQ(g.color_at(c.value), c.expected) << c.value << " over [" << c.min << ", " << c.max << "]";
  }
}

TEST(Gradient, CopiesTheStopListWhenBuilt) {
  StopsGuard guard;
  stops = {red, blue};
  const Gradient g(0, 1);
  stops = {green};
  EXPECT_EQ(g.color_at(0), red);
  EXPECT_EQ(g.stops.size(), 2u);
}

TEST(Gradient, LerpAndAngle) {
  EXPECT_EQ(lerp_color(red, blue, -1), red);
  EXPECT_EQ(lerp_color(red, blue, 1.5), blue);
  EXPECT_EQ(lerp_color(red, blue, std::nan("")), red);
  EXPECT_EQ(lerp_color({0, 0, 0}, {255, 255, 255}, 0.999), (Rgb{254, 254, 254}));

  EXPECT_NEAR(angle_at(1, 0, 0, 0, 0, 0, 0, 1, 0), std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(angle_at(1, 0, 0, 0, 0, 0, -1, 0, 0), std::numbers::pi, 1e-7);
  EXPECT_EQ(angle_at(1, 0, 0, 1, 0, 0, 0, 1, 0), 0);  // b coincides with a
  EXPECT_NEAR(angle_at(1, 0, 0, 0, 0, 0, 2, 0, 0), 0, 1e-7);
}

TEST(Gradient, TheAngleColouringsArcCosineIsTheSystemsToAUnit) {
  // The colouring's own arc cosine (one sequence of operations for a point and for lanes) against
  // the C library's: within a unit in the last place over [-1, 1], near the ends, where the series
  // changes its argument at +-1/2, and no number outside.
  double worst = 0;
  auto check = [&](double x) {
    const double want = std::acos(x), got = detail::arc_cosine(x);
    const double unit = std::nextafter(want, 4.0) - want;
    worst = std::max(worst, std::fabs(got - want) / unit);
  };
  for (int i = -200000; i <= 200000; ++i) check(i / 200000.0 + 1e-7 * std::sin(i));
  for (double edge : {0.5, -0.5, 1.0, -1.0, 0.0, -0.0})
    for (int k = -40; k <= 40; ++k) {
      double x = edge;
      for (int s = 0; s < std::abs(k); ++s) x = std::nextafter(x, k < 0 ? -2.0 : 2.0);
      if (std::fabs(x) <= 1) check(x);
    }
  for (int k = 1; k < 60; ++k) check(1 - std::ldexp(1.0, -k)), check(std::ldexp(1.0, -k) - 1);
  EXPECT_LE(worst, 1.0);
  EXPECT_EQ(detail::arc_cosine(1.0), 0.0);
  EXPECT_EQ(detail::arc_cosine(-1.0), std::acos(-1.0));
  for (double x : {std::nextafter(1.0, 2.0), -1.5, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_TRUE(std::isnan(detail::arc_cosine(x))) << x;
}

TEST(Gradient, AnAnglesColourIsTheColourOfItsArcCosine) {
  // The colour of an angle skips the arc cosine below the gradient's start: angles on either side of
  // the start, down to a unit in the last place, nearly straight triangles whose cosine rounds past 1,
  // degenerate ones, and gradients that start at 0, near a half turn or have no stop.
  StopsGuard guard;
  struct Triangle {
    double a[3], b[3], c[3];
  };
  std::vector<Triangle> triangles;
  auto at_angle = [&](double theta, double la, double lc) {
    triangles.push_back({{la, 0, 0}, {0, 0, 0}, {lc * std::cos(theta), lc * std::sin(theta), 0}});
  };
  for (double start : {0.1, 3.0}) {
    for (double step : {0.0, 1e-17, 1e-15, 1e-12, 1e-10, 1e-9, 1e-8, 1e-6})
      for (int k = -20; k <= 20; ++k) at_angle(start + k * step, 1, 2.5);
  }
  for (int k = 0; k < 2000; ++k) {
    const double t = k * 0.37;
    at_angle(k * 1.3e-4, 0.01 + std::fmod(t, 7), 0.02 + std::fmod(t * 1.7, 5));
    const double s = 1 + k * 1e-3;  // a, b and c on one line, up to rounding
    triangles.push_back({{s, 2 * s, 3 * s}, {0, 0, 0}, {3 * s, 6 * s, 9 * s + k * 1e-15}});
  }
  triangles.push_back({{1, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  triangles.push_back({{1, 0, 0}, {0, 0, 0}, {-1, 0, 0}});
  triangles.push_back({{std::nan(""), 0, 0}, {0, 0, 0}, {1, 1, 0}});
  const std::vector<std::vector<Rgb>> ramps = {{white, red, blue}, {red}, {}};
  for (const auto& ramp : ramps) {
    stops = ramp;
    for (auto [min, max] : {std::pair{0.1, 3.14159}, std::pair{0.0, 1.0}, std::pair{3.0, 3.1}, std::pair{1e-12, 2.0}}) {
      const Gradient g(min, max);
      int differ = 0;
      for (const Triangle& t : triangles) {
        const Rgb want = g.color_at(angle_at(t.a[0], t.a[1], t.a[2], t.b[0], t.b[1], t.b[2], t.c[0], t.c[1], t.c[2]));
        differ += g.color_at_angle(t.a[0], t.a[1], t.a[2], t.b[0], t.b[1], t.b[2], t.c[0], t.c[1], t.c[2]) != want;
      }
      EXPECT_EQ(differ, 0) << ramp.size() << " stops from " << min;
    }
  }
}

TEST(Cloud, BasicIsWhiteAtOpacityAndStartsAfterTheTransient) {
  StopsGuard guard;
  stops.clear();  // a generation that finds no stop puts white in
  const Attractor a = lorenz();
  std::vector<double> v, c;
  generate_cloud(a, Basic, 1, 40, v, c);
  ASSERT_EQ(v.size(), 3u);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(stops, std::vector<Rgb>{white});
  Vec3 p = start_point;
  for (int i = 0; i < 1001; ++i) p = attractor_step(a.type, a.params, p);
  EXPECT_EQ(v[0], p.x);
  EXPECT_EQ(v[1], p.y);
  EXPECT_EQ(v[2], p.z);
  EXPECT_EQ(c, (std::vector<double>{1, 1, 1, 0.4}));

  generate_cloud(a, Smoke, 0, 40, v, c);
  EXPECT_TRUE(v.empty());
}

TEST(Cloud, GradientMethodsColourByTheirValue) {
  StopsGuard guard;
  stops = {red, blue};
  const Attractor a = lorenz();
  std::vector<double> v, c;
  const int n = 500;
  generate_cloud(a, Depth, n, 100, v, c);
  ASSERT_EQ(v.size(), 3u * n);
  const Gradient depth(5, 45);
  for (int i = 0; i < n; ++i) {
    const Rgb want = depth.color_at(v[i * 3 + 2]);
    EXPECT_EQ(c[i * 4 + 0], want.r / 255.0);
    EXPECT_EQ(c[i * 4 + 2], want.b / 255.0);
    EXPECT_EQ(c[i * 4 + 3], 1.0);
  }

  generate_cloud(a, Velocity, n, 100, v, c);
  const Gradient speed(0.1, 3);
  for (int i = 1; i < n; ++i) {
    const Vec3 cur{v[i * 3 - 3], v[i * 3 - 2], v[i * 3 - 1]}, now{v[i * 3], v[i * 3 + 1], v[i * 3 + 2]};
    EXPECT_EQ(c[i * 4 + 2], speed.color_at(distance(now, cur)).b / 255.0);
  }

  generate_cloud(a, Angle, n, 100, v, c);
  const Gradient turn(0.1, 3.14159);
  for (int i = 2; i < n; ++i) {
    const double* p = &v[(i - 2) * 3];
    // angle at the previous point between the current and the new point
    const double angle = angle_at(p[3], p[4], p[5], p[0], p[1], p[2], p[6], p[7], p[8]);
    EXPECT_EQ(c[i * 4 + 0], turn.color_at(angle).r / 255.0);
  }
}

TEST(Cloud, ReservesItsArraysOnce) {
  StopsGuard guard;
  const Attractor a = lorenz();
  std::vector<double> v, c;
  generate_cloud(a, Basic, 12345, 40, v, c);
  EXPECT_EQ(v.capacity(), v.size());
  EXPECT_EQ(c.capacity(), c.size());
  EXPECT_EQ(v.size(), 3u * 12345);
}
