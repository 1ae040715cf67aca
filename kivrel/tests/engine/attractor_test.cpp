#include "kivrel/attractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kivrel;

namespace {

// Returns the same value on every draw and records the seeds it was given.
struct FixedRandom : Random15 {
  explicit FixedRandom(int v) : value(v) {}
  void srand(unsigned seed) override { seeds.push_back(seed); }
  int rand() override {
    ++draws;
    return value;
  }
  int value;
  int draws = 0;
  std::vector<unsigned> seeds;
};

struct StepCase {
  int type;
  Vec3 expected;
};

}  // namespace

TEST(AttractorStep, EachSystemMapsFromTheOldPointOnly) {
  // Old point (1, 2, 3), parameters (2, 3, 4, 0.5, 0.25); expectations worked out by hand from the
  // formulas. A step that fed a freshly computed x into y or z would miss them.
  const StepCase cases[] = {
      {0, {2, 1, -2}},
      {1, {-0.75, -0.125, 4.5}},
      {2, {-2, 3, 3}},
      {3, {2.213174994493408, -2.8107097917919242, 0.8414709848078965}},
      {4, {-2.4213898414964978, 0.89220362856693958, 0.93090542215705607}},
      {5, {-1.8166975381605397, -5.5165949554230709, 3.9166666666666665}},
  };
  const std::vector<double> params{2, 3, 4, 0.5, 0.25};
  for (const auto& c : cases) {
    const Vec3 r = attractor_step(c.type, params, {1, 2, 3});
    EXPECT_NEAR(r.x, c.expected.x, 1e-12) << system_names[c.type];
    EXPECT_NEAR(r.y, c.expected.y, 1e-12) << system_names[c.type];
    EXPECT_NEAR(r.z, c.expected.z, 1e-12) << system_names[c.type];
  }
}

TEST(AttractorStep, UnknownSystemAndShortParameterListsAreHarmless) {
  const Vec3 r = attractor_step(6, std::vector<double>{1, 2, 3, 4, 5}, Vec3{1, 2, 3});
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.z, 3);
  // An empty list reads as zeros: Polynomial becomes (y - yz, z - zx, x - xy).
  const Vec3 p = attractor_step(2, std::vector<double>{}, {1, 2, 3});
  EXPECT_EQ(p.x, -4);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.z, -1);
}

struct ChaosCase {
  const char* what;
  int type;
  std::vector<double> params;
  bool valid;
  int fixed, unbounded, neutral, negative;
};

TEST(ChaosTest, ClassifiesOrbits) {
  const ChaosCase cases[] = {
      {"chaotic Lorenz", 0, {10, 28, 2.6667, 0.02, 0}, true, 0, 0, 0, 0},
      {"Lorenz with dT = 0 never moves", 0, {10, 28, 2.6667, 0, 5}, false, 1, 0, 0, 0},
      {"Lorenz-84 with dT = 0 never moves", 1, {1, 2, 3, 4, 0}, false, 1, 0, 0, 0},
      {"a tiny time step is neutral", 0, {10, 28, 2.6667, 0.0001, 0}, false, 0, 0, 1, 0},
      {"a huge time step escapes", 0, {19, 19, 19, 0.49, 0}, false, 0, 1, 0, 0},
      {"an attracting cycle is negative", 2, {0.41, 1.35, 1.23, 1.68, 0.39}, false, 0, 0, 0, 1},
      {"an attracting point stops", 0, {10, 5, 2.6667, 0.01, 0}, false, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Attractor a;
    a.type = c.type;
    a.params = c.params;
    FixedRandom rng(20000);
    test_attractor(a, rng);
    EXPECT_EQ(a.valid, c.valid) << c.what;
    EXPECT_EQ(a.fixed_rejects, c.fixed) << c.what;
    EXPECT_EQ(a.unbounded_rejects, c.unbounded) << c.what;
    EXPECT_EQ(a.neutral_rejects, c.neutral) << c.what;
    EXPECT_EQ(a.negative_rejects, c.negative) << c.what;
    EXPECT_EQ(rng.draws, 3) << c.what;
    EXPECT_TRUE(rng.seeds.empty()) << "the test itself never reseeds";
  }
}

TEST(ChaosTest, AcceptedSetGetsBoundsCentreAndSeparations) {
  Attractor a;
  a.params = {10, 28, 2.6667, 0.02, 0};
  FixedRandom rng(24576);  // u = 0.75: the shadow starts 0.005 away in every coordinate
  test_attractor(a, rng);
  ASSERT_TRUE(a.valid);
  const double d0 = std::sqrt(3 * 0.005 * 0.005);
  EXPECT_LE(a.min_separation, d0);
  EXPECT_GE(a.max_separation, d0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_LT(a.min_corner[k], a.max_corner[k]);
    EXPECT_DOUBLE_EQ(a.center[k], (a.min_corner[k] + a.max_corner[k]) / 2);
  }
  // The butterfly: z stays positive, x swings both ways.
  EXPECT_GT(a.min_corner[2], 0);
  EXPECT_LT(a.min_corner[0], -10);
  EXPECT_GT(a.max_corner[0], 10);
  EXPECT_GT(a.max_step, 0);

  // The corners and centre after the last accepted test survive a rejection, but the centre resets.
  const auto corners = a.max_corner;
  a.params = {19, 19, 19, 0.49, 0};
  test_attractor(a, rng);
  EXPECT_FALSE(a.valid);
  EXPECT_EQ(a.max_corner, corners);
  EXPECT_EQ(a.center, (std::array<double, 3>{0, 0, 0}));
}

TEST(ChaosTest, ShadowWaitsAtItsStartThroughTheTransient) {
  // The shadow is not stepped on before i = 1001, so the first separation compares the orbit after
  // 1002 steps with the shadow one step from its start: far larger than any later one, where the
  // shadow starts each step d0 from the orbit. A shadow that moved (or was re-placed) during the
  // transient, or a first term at another step, gives another largest separation.
  const std::vector<double> params{10, 28, 2.6667, 0.02, 0};
  const Vec3 q0{0.001 + 0.005, 0.001 + 0.005, 0.001 + 0.005};  // u = 0.75 for all three
  Vec3 p = start_point;
  for (int i = 0; i < 1002; ++i) p = attractor_step(0, params, p);
  const double first = distance(p, attractor_step(0, params, q0));
  ASSERT_GT(first, 1);

  Attractor a;
  a.params = params;
  FixedRandom rng(24576);
  test_attractor(a, rng);
  ASSERT_TRUE(a.valid);
  EXPECT_EQ(a.max_separation, first);
  EXPECT_LT(a.min_separation, 0.1);
}

TEST(ChaosTest, CoincidentShadowIsRejectedNotAccepted) {
  // u = 0.5 puts the shadow exactly on the orbit: d0 = 0. The first term is then infinite and the
  // shadow, re-placed at distance 0, meets the orbit; 0 / 0 once made the exponent NaN, which
  // passed as chaotic.
  Attractor a;
  a.params = {10, 28, 2.6667, 0.02, 0};
  FixedRandom rng(16384);
  test_attractor(a, rng);
  EXPECT_FALSE(a.valid);
  EXPECT_EQ(a.negative_rejects + a.neutral_rejects, 1);
}

TEST(ChaosTest, ExponentRules) {
  struct Case {
    double lambda;
    ExponentVerdict verdict;
  } cases[] = {
      {0.01, ExponentVerdict::chaotic},         {0.5, ExponentVerdict::chaotic},
      {0.0099, ExponentVerdict::neutral},       {-0.0099, ExponentVerdict::neutral},
      {-0.01, ExponentVerdict::negative},       {-3, ExponentVerdict::negative},
      {std::nan(""), ExponentVerdict::neutral}, {INFINITY, ExponentVerdict::neutral},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_exponent(c.lambda), c.verdict) << c.lambda;
}

TEST(ChaosTest, ShadowPointIsReplacedOppositeAtTheStartDistance) {
  const Vec3 p{1, 1, 1}, q{1, 4, 5};  // 5 away
  const Vec3 s = shadow_point(p, q, 0.5);
  EXPECT_NEAR(distance(p, s), 0.5, 1e-15);
  EXPECT_NEAR(s.x, 1, 1e-15);
  EXPECT_NEAR(s.y, 1 - 0.3, 1e-15);
  EXPECT_NEAR(s.z, 1 - 0.4, 1e-15);
}

TEST(RandomSearch, FallsBackToFiveZerosAfter10000Sets) {
  Attractor a;
  a.type = 0;
  FixedRandom rng(32767);  // every set is (19.99..., ..., dT 0.49998): it escapes
  random_search(a, rng, [](std::time_t*) -> std::time_t { return 1234; });
  EXPECT_FALSE(a.valid);
  EXPECT_EQ(a.tries, 10000);
  EXPECT_EQ(a.unbounded_rejects, 10000);
  EXPECT_EQ(a.params, (std::vector<double>{0, 0, 0, 0, 0}));
  EXPECT_EQ(rng.seeds, (std::vector<unsigned>{1234}));
  EXPECT_EQ(rng.draws, 10000 * 8);
}

TEST(RandomSearch, SameSecondSameParametersAndRanges) {
  auto same_second = [](std::time_t*) -> std::time_t { return 1700000000; };
  for (int type = 0; type < system_count; ++type) {
    Attractor a, b;
    a.type = b.type = type;
    LcgRandom15 r1, r2;
    random_search(a, r1, same_second);
    random_search(b, r2, same_second);
    EXPECT_EQ(a.params, b.params) << system_names[type];
    EXPECT_EQ(a.valid, b.valid);
    ASSERT_EQ(a.params.size(), 5u);
    if (a.valid)
      for (int k = 0; k < 5; ++k) {
        EXPECT_GE(a.params[k], random_range(type, k).low);
        EXPECT_LT(a.params[k], random_range(type, k).high);
      }
  }
}

TEST(RandomSearch, UnknownSystemDrawsNothing) {
  Attractor a;
  a.type = -1;
  FixedRandom rng(5);
  random_search(a, rng, [](std::time_t*) -> std::time_t { return 1; });
  EXPECT_EQ(rng.draws, 0);
  EXPECT_EQ(a.tries, 0);
  EXPECT_FALSE(a.valid);
  EXPECT_EQ(a.params, (std::vector<double>{0, 0, 0, 0, 0}));
}

TEST(Random15, StaysWithinFifteenBits) {
  LcgRandom15 r;
  r.srand(99);
  int lo = 1 << 20, hi = -1;
  for (int i = 0; i < 200000; ++i) {
    const int v = r.rand();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
}

// The program's sequence is the published one of the 214013 / 2531011 generator, unseeded (seed 1)
// and after srand.
TEST(Random15, DrawsThePublishedSequence) {
  LcgRandom15 r;
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(r.rand());
  EXPECT_EQ(got, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724}));
  r.srand(1);
  EXPECT_EQ(r.rand(), 41);
}
