#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <vector>

#include "attract/attract_doc.h"
#include "comma_locale.h"
#include "test_host.h"

using namespace attract;
using attract::testing::GlobalDefaultsTest;
using attract::testing::RecordingHost;

namespace {

std::string CodeWith(char c, std::initializer_list<std::pair<int, char>> letters) {
  std::string code(1, c);
  code.append(static_cast<std::size_t>(DecodeCase(c)->count), 'M');
  for (auto [k, l] : letters) code[static_cast<std::size_t>(k)] = l;
  return code;
}

// A document without a configuration file, polling at every point.
class Compute : public GlobalDefaultsTest {
 protected:
  void SetUp() override {
    GlobalDefaultsTest::SetUp();
    doc = std::make_unique<CAttractDoc>(host, std::filesystem::path(), std::make_unique<Rand15>(42));
    doc->SetPollPolicy(1, std::chrono::nanoseconds(0));
  }
  CAttractorRef Make(const std::string& code, int points) {
    CAttractorRef a = CAttractor::FromCode(code);
    a->m_nPoints = points;
    return a;
  }
  RecordingHost host;
  std::unique_ptr<CAttractDoc> doc;
};

}  // namespace

TEST_F(Compute, FixedPointsAreRejected) {
  // All coefficients zero: point 0 moves to the origin, point 1 stays there.
  CAttractorRef zero = Make(CodeWith('E', {}), 2000);
  bool cont = true;
  EXPECT_FALSE(doc->Compute(zero, true, true, &cont));
  EXPECT_EQ(host.polls, 2);  // rejected at i = 1
  EXPECT_TRUE(cont);
  EXPECT_FALSE(doc->Ready());
  // The identity: point 0 only clears z and w of the start point, point 1 stays.
  host.Clear();
  EXPECT_FALSE(doc->Compute(Make(CodeWith('E', {{2, 'W'}, {11, 'W'}}), 2000), true, true, &cont));
  EXPECT_EQ(host.polls, 2);
  // Without the tests it is shown.
  EXPECT_TRUE(doc->Compute(zero, true, false, &cont));
  EXPECT_EQ(doc->Attractor().get(), zero.get());
  EXPECT_TRUE(doc->Ready());
  EXPECT_EQ(host.Last(0), "Done");
}

TEST_F(Compute, ExponentIsTestedFromPoint500To4999) {
  // x' = -x, y' = -y: a 2-cycle that moves but whose exponent is 0.
  CAttractorRef cycle = Make(CodeWith('E', {{2, 'C'}, {11, 'C'}}), 6000);
  EXPECT_FALSE(doc->Compute(cycle, true, true, nullptr));
  EXPECT_EQ(host.polls, 501);  // rejected at i = 500
  host.Clear();
  cycle->m_nPoints = 500;  // no point reaches the test
  EXPECT_TRUE(doc->Compute(cycle, true, true, nullptr));
  EXPECT_LT(std::fabs(cycle->m_l), 0.05f);
  EXPECT_EQ(cycle->m_f, 0);  // fewer than 5001 points
}

TEST_F(Compute, DivergingShadowIsRejected) {
  // "[" with x' = |x|^-1.2: the main trajectory starts at -1e-6 (finite image), the shadow at
  // exactly 0 (infinite image). An infinite exponent must not pass the chaos test.
  CAttractorRef a = Make(CodeWith('[', {{4, 'W'}, {5, 'A'}, {8, 'N'}}), 3000);
  a->m_display.x0 = -1e-6f;
  EXPECT_FALSE(doc->Compute(a, true, true, nullptr));
  EXPECT_EQ(host.polls, 1);
  // Shown without the tests, the exponent stays a number.
  doc->Compute(a, true, false, nullptr);
  EXPECT_FALSE(std::isnan(a->m_l));
  EXPECT_FALSE(std::isinf(a->m_l));
}

TEST_F(Compute, EscapeBeforePoint1000KeepsThePreviousAttractor) {
  doc->ShowStartupAttractor();
  CAttractorRef startup = doc->Attractor();
  ASSERT_TRUE(startup);

  struct Case {
    int cancelAt;
    bool becomesCurrent;
  };
  for (Case c : {Case{999, false}, Case{1000, true}}) {
    SCOPED_TRACE(c.cancelAt);
    CAttractorRef a = Make("EWM?MPMMWMMMM", 20000);
    host.Clear();
    host.cancelAtPoll = c.cancelAt;  // the poll of point i has index i
    bool cont = true;
    EXPECT_FALSE(doc->Compute(a, false, true, &cont));
    EXPECT_FALSE(cont);
    EXPECT_EQ(host.Last(0), "Canceled by user");
    EXPECT_FALSE(host.busy);
    if (c.becomesCurrent) {
      EXPECT_EQ(doc->Attractor().get(), a.get());
      EXPECT_TRUE(doc->Ready());
      EXPECT_EQ(a->m_nPoints, 1000);
      EXPECT_EQ(doc->Capacity(), 1000);
      EXPECT_EQ(host.Last(2), " 1000 points");
    } else {
      EXPECT_EQ(doc->Attractor().get(), startup.get());
      EXPECT_FALSE(doc->Ready());
      EXPECT_EQ(a->m_nPoints, 20000);
    }
  }
}

TEST_F(Compute, ShowingTheCurrentAttractorAgainAfterACancelRecomputes) {
  doc->ShowStartupAttractor();
  CAttractorRef cur = doc->Attractor();
  host.Clear();
  host.cancelAtPoll = 10;
  doc->Compute(cur, true, false, nullptr);  // cancelled: the buffer no longer holds its cloud
  ASSERT_FALSE(doc->Ready());
  host.Clear();
  host.cancelAtPoll = -1;
  doc->Generate(cur, kGenNoSearch, 0);  // e.g. moving in History onto the current entry
  EXPECT_TRUE(doc->Ready());
  EXPECT_EQ(host.Last(0), "Done");
  // With a finished cloud the same request only rewrites the number of points.
  host.Clear();
  doc->Generate(cur, kGenNoSearch, 0);
  EXPECT_EQ(host.status[0].size(), 0u);
  EXPECT_EQ(host.Last(2), " 50000 points");
  EXPECT_EQ(host.hints, std::vector<int>{kHintRedraw});
}

TEST_F(Compute, ProgressTexts) {
  CAttractorRef a = Make("EWM?MPMMWMMMM", 12000);
  EXPECT_TRUE(doc->Compute(a, true, true, nullptr));
  EXPECT_EQ(host.status[0],
            (std::vector<std::string>{"Searching... press ESC to cancel", "Computing 42% press ESC to cancel",
                                      "Computing 83% press ESC to cancel", "Done"}));
  // Polled on a clock that runs across computations: none of 12000 points, nor the start of a
  // second computation, comes an hour after the last poll.
  host.Clear();
  doc->SetPollPolicy(1024, std::chrono::hours(1));
  EXPECT_TRUE(doc->Compute(a, true, true, nullptr));
  EXPECT_TRUE(doc->Compute(a, true, true, nullptr));
  EXPECT_EQ(host.polls, 0);
  EXPECT_EQ(host.status[0], std::vector<std::string>({"Done", "Done"}));
}

TEST_F(Compute, StartupAttractorAndItsStatusTexts) {
  figures::testing::CommaLocale comma;  // the texts keep their decimal point
  doc->ShowStartupAttractor();
  CAttractorRef a = doc->Attractor();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Code(), "EWM?MPMMWMMMM");
  EXPECT_GE(a->m_l, 0.58f);
  EXPECT_LE(a->m_l, 0.63f);
  EXPECT_GE(a->m_f, 1.1f);
  EXPECT_LE(a->m_f, 1.3f);
  EXPECT_TRUE(doc->Ready());
  EXPECT_EQ(doc->History().GetCount(), 1u);
  EXPECT_EQ(doc->History().GetAt(0).get(), a.get());
  EXPECT_EQ(host.hints, (std::vector<int>{kHintHistoryAdded, kHintRedraw}));
  EXPECT_EQ(host.codes, std::vector<std::string>{"EWM?MPMMWMMMM"});
  EXPECT_EQ(host.Last(0), "Done");
  EXPECT_EQ(host.Last(1), "Case E (D:2 O:2 M:12)");
  EXPECT_EQ(host.Last(2), " 50000 points");
  EXPECT_TRUE(std::regex_match(host.Last(3), std::regex(R"( l = 0\.(5[89]|6[0-3])\d  f = 1\.[12]\d\d)")))
      << host.Last(3);
  EXPECT_EQ(host.Last(4), " x0 = 0.05 y0 = 0.05 z0 = 0.05 w0 = 0.05");

  // The cloud is normalised: every drawn point lies in the cube.
  for (int i = 100; i < doc->Capacity(); ++i)
    for (int k = 0; k < 2; ++k) ASSERT_LE(std::fabs(doc->Points()[i][k]), 1.0f + 1e-6f);

  // Dimension and special-family case texts, and the clamp of f.
  a->m_f = 3;
  doc->SetAttractor(a, Point4{}, Point4{});
  EXPECT_TRUE(host.Last(3).ends_with("f = 2.000"));
  a->m_f = -1;
  doc->SetAttractor(a, Point4{}, Point4{});
  EXPECT_TRUE(host.Last(3).ends_with("f = 0.000"));
  CAttractorRef y = Make(CodeWith('Y', {{1, 'N'}}), 10);
  doc->Compute(y, true, false, nullptr);
  EXPECT_EQ(host.Last(1), "Case Y (D:4 M:10)");
}

TEST_F(Compute, MemoryAndInvalidCodes) {
  CAttractorRef a = Make("EWM?MPMMWMMMM", -5);
  bool cont = true;
  EXPECT_FALSE(doc->Compute(a, true, true, &cont));
  EXPECT_FALSE(cont);
  EXPECT_EQ(host.Last(0), "Not enought memory! A cloud of -5 points cannot be held.");
  EXPECT_EQ(doc->Capacity(), 0);
  EXPECT_EQ(doc->Points(), nullptr);
  a->m_nPoints = 0;  // nothing to compute is not an error
  EXPECT_TRUE(doc->Compute(a, true, true, &cont));

  host.Clear();
  doc->Generate(CAttractor::FromCode("EWM"), kGenShow, 'a');
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Wrong attractor configuration!");
  EXPECT_EQ(host.messages[0].title, "Attractor");
  EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(host.hints.empty());
  EXPECT_EQ(doc->Prefix(), 'H');  // a mistyped code does not become the current case
}

TEST_F(Compute, SearchAndHistoryNavigation) {
  doc->ShowStartupAttractor();
  doc->NewCase('^');
  EXPECT_EQ(doc->Prefix(), '^');
  ASSERT_EQ(doc->History().GetCount(), 2u);
  CAttractorRef first = doc->History().GetAt(0);
  EXPECT_EQ(first->CaseLetter(), '^');
  EXPECT_TRUE(doc->Ready());
  doc->Next();  // at the head: a new search of the current case
  ASSERT_EQ(doc->History().GetCount(), 3u);
  EXPECT_EQ(doc->History().GetAt(0)->CaseLetter(), '^');

  host.Clear();
  doc->Previous();
  EXPECT_EQ(doc->HistoryPos(), 1);
  EXPECT_EQ(doc->Attractor().get(), first.get());
  EXPECT_EQ(host.hints, (std::vector<int>{kHintRedraw, kHintHistoryMoved}));
  doc->Previous();
  doc->Previous();  // at the last entry: nothing
  EXPECT_EQ(doc->HistoryPos(), 2);
  EXPECT_EQ(doc->Attractor()->Code(), "EWM?MPMMWMMMM");
  doc->Next();
  doc->Next();
  EXPECT_EQ(doc->HistoryPos(), 0);
  EXPECT_EQ(doc->History().GetCount(), 3u);

  // Sequence steps work on a clone: the History entry stays as it was.
  const std::string before = doc->Attractor()->Code();
  doc->NextInSequence();
  EXPECT_EQ(doc->History().GetAt(1)->Code(), before);
  EXPECT_NE(doc->Attractor()->Code(), before);

  doc->ClearHistory();
  EXPECT_EQ(doc->History().GetCount(), 1u);
  EXPECT_EQ(doc->History().GetAt(0).get(), doc->Attractor().get());
}

TEST_F(Compute, PointCountCommands) {
  doc->ShowStartupAttractor();
  doc->AddPoints();  // capacity 50000: a fifth more
  EXPECT_EQ(doc->Attractor()->m_nPoints, 60000);
  EXPECT_EQ(doc->Capacity(), 60000);
  doc->SetPointsCount(10000);  // fewer points: shown from the buffer, not recomputed
  EXPECT_EQ(doc->Capacity(), 60000);
  doc->RemovePoints();
  EXPECT_EQ(doc->Attractor()->m_nPoints, 10000);

  doc->AddToSaved();
  doc->AddToSaved();
  EXPECT_EQ(doc->Saved().GetCount(), 2u);
  EXPECT_NE(doc->Saved().GetAt(0).get(), doc->Saved().GetAt(1).get());
  EXPECT_TRUE(doc->IsModified());
  doc->Attractor()->m_yaw = 33;  // turning the current attractor changes no clone
  EXPECT_EQ(doc->Saved().GetAt(0)->m_yaw, 0);
}

// A count whose memory cannot be had leaves the cloud shown and everything that goes with it: the
// buffer and its points, the attractor's count and display record, the status panes; it is said in
// the first pane with what the points need.
TEST_F(Compute, ARefusedCountKeepsTheCloudShown) {
  constexpr int kAsked = 2147483647;
  ASSERT_FALSE(FitsInMemory(kAsked, 0)) << "86 GB of points fit here";
  doc->ShowStartupAttractor();
  CAttractorRef a = doc->Attractor();
  const std::vector<Point4> cloud(doc->Points(), doc->Points() + doc->Capacity());
  const std::string pointsPane = host.Last(2);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    host.Clear();
    if (attempt == 0) {
      doc->SetPointsCount(kAsked);  // the point-count commands
    } else {
      CDisplaySettings moved = a->m_display;  // the settings page: count and start point at once
      moved.x0 = 0.25f;
      EXPECT_FALSE(doc->Recount(a, kAsked, moved, true));
    }
    EXPECT_EQ(host.Last(0).rfind("Not enought memory! 2147483647 points need 85.9 GB, ", 0), 0u) << host.Last(0);
    EXPECT_TRUE(host.Last(0).ends_with(" is free.")) << host.Last(0);
    EXPECT_EQ(doc->Attractor().get(), a.get());
    EXPECT_TRUE(doc->Ready());
    EXPECT_EQ(a->m_nPoints, 50000);
    EXPECT_EQ(a->m_display.x0, 0.05f);
    ASSERT_EQ(doc->Capacity(), 50000);
    EXPECT_TRUE(std::equal(cloud.begin(), cloud.end(), doc->Points()));
    EXPECT_TRUE(host.status[2].empty() || host.Last(2) == pointsPane);
  }
  // A new attractor refused keeps the current one and its cloud too.
  host.Clear();
  CAttractorRef other = CAttractor::FromCode(kStartupCode);
  other->m_nPoints = kAsked;
  doc->Generate(other, kGenShow, 0);
  EXPECT_EQ(doc->Attractor().get(), a.get());
  EXPECT_TRUE(doc->Ready());
  EXPECT_TRUE(std::equal(cloud.begin(), cloud.end(), doc->Points()));
}

namespace {

// The largest Lyapunov exponent of x' = 1 - 1.4 x^2 + 0.3 y, y' = x in bits per iteration, by a
// tangent vector carried through the Jacobian: a method apart from the shadow trajectory.
double HenonExponentByTangent(int steps) {
  double x = 0.05, y = 0.05, vx = 1, vy = 0, sum = 0;
  for (int i = 0; i < 1000; ++i) {
    const double nx = 1 - 1.4 * x * x + 0.3 * y;
    y = x, x = nx;
  }
  for (int i = 0; i < steps; ++i) {
    const double nvx = -2.8 * x * vx + 0.3 * vy, nvy = vx;
    const double nx = 1 - 1.4 * x * x + 0.3 * y;
    y = x, x = nx;
    const double len = std::hypot(nvx, nvy);
    sum += std::log(len);
    vx = nvx / len, vy = nvy / len;
  }
  return sum / steps / std::log(2.0);
}

std::size_t DistinctPoints(const Point4* pts, int n) {
  std::vector<Point4> v(pts, pts + n);
  std::sort(v.begin(), v.end());
  return static_cast<std::size_t>(std::unique(v.begin(), v.end()) - v.begin());
}

}  // namespace

// A million points of the start-up attractor are a million points, not a short cycle of floats,
// and their exponent is the literature's 0.605 bits (0.419 nats) of this map.
TEST_F(Compute, AMillionPointsOfTheStartupAttractorAreDistinct) {
  const double reference = HenonExponentByTangent(2'000'000);
  EXPECT_NEAR(reference, 0.605, 0.605 * 0.01);
  CAttractorRef a = Make(kStartupCode, 1'000'000);
  ASSERT_TRUE(doc->Compute(a, true, false, nullptr));
  EXPECT_GE(DistinctPoints(doc->Points(), 1'000'000), 990'000u);
  EXPECT_NEAR(a->m_l, 0.605, 0.605 * 0.01);
  EXPECT_NEAR(a->m_l, reference, reference * 0.01);
}

// The special families' w is the time i/N, which moves by 1/N a step whatever the orbit does; an
// orbit standing still in x, y and z has stopped.
TEST_F(Compute, StoppedOrbitsOfTheSpecialFamiliesAreRejected) {
  for (const char* code : {"ZKWOWTPAVBOCPYQ", "[KPHYCTCKLRCKMJ"}) {
    SCOPED_TRACE(code);
    CAttractorRef a = Make(code, 50000);
    ASSERT_TRUE(a->IsValid());
    // It is a fixed point: after a short transient x, y and z do not move.
    Point4d p{0.05, 0.05, 0.05, 0.05}, q;
    for (int i = 0; i < 1000; ++i, p = q) a->Step(p, q, i);
    a->Step(p, q, 1000);
    EXPECT_LT(std::fabs(q[0] - p[0]) + std::fabs(q[1] - p[1]) + std::fabs(q[2] - p[2]), 1e-9);
    EXPECT_GT(q[3] - p[3], 1e-6);  // only the time moves
    host.Clear();
    EXPECT_FALSE(doc->Compute(a, true, true, nullptr));
    // Rejected as stopped as soon as x and y settle, not only by the exponent test from point 500.
    EXPECT_LT(host.polls, 500);
    EXPECT_FALSE(doc->Ready());
  }
  // Attractors of these families that do move still pass: each one found covers many pixels.
  for (char c : {'Y', 'Z', '[', '\\', ']'}) {
    SCOPED_TRACE(c);
    doc->NewCase(c);
    ASSERT_TRUE(doc->Ready());
    CAttractorRef a = doc->Attractor();
    ASSERT_EQ(a->CaseLetter(), c);
    std::vector<int> pixels;
    for (int i = 100; i < doc->Capacity(); ++i) {
      const Point4& pt = doc->Points()[i];
      pixels.push_back(static_cast<int>((pt[0] + 1) * 249.5) * 500 + static_cast<int>((pt[1] + 1) * 249.5));
    }
    std::sort(pixels.begin(), pixels.end());
    const auto covered = std::unique(pixels.begin(), pixels.end()) - pixels.begin();
    EXPECT_GT(covered, 200) << a->Code();
  }
}
