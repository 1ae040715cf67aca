// Hot paths of the attractor finder, run by hand:
//   build/bench/attract_bench
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "attract/attract_doc.h"

using namespace attract;

namespace {

// The hooks a GUI installs: a key-state query that costs tens of microseconds under X, and a
// status pane that keeps its text.
class ActiveHost : public IAttractHost {
 public:
  void SetStatusText(int pane, const std::string& text) override { panes[pane] = text; }
  bool CancelRequested() override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(40);
    while (std::chrono::steady_clock::now() < end) {}
    ++polls;
    return false;
  }
  std::string panes[5];
  long polls = 0;
};

void BM_StartupAttractorMillionPoints(benchmark::State& state) {
  IAttractHost host;
  CAttractDoc doc(host, {}, std::make_unique<Rand15>(1));
  CAttractorRef a = CAttractor::FromCode(kStartupCode);
  a->m_nPoints = 1'000'000;
  for (auto _ : state) benchmark::DoNotOptimize(doc.Compute(a, true, false, nullptr));
  state.counters["l"] = a->m_l;
  state.counters["f"] = a->m_f;
}
BENCHMARK(BM_StartupAttractorMillionPoints)->Unit(benchmark::kMillisecond);

// The tightest loop that gives the same cloud and sums as Compute, bit for bit, for a quadratic map
// of the plane: the twelve coefficients in double, the monomials 1, x, x^2, xy, y, y^2 summed in
// their order, the orbit and its shadow in double with the shadow renormalised every step, the
// exponent, floats stored into a buffer already in memory, the box from point 100, and from point
// 5000 a random earlier point compared for the dimension, with the generator's step written in
// place; then x and y scaled into the unit box (z and w stay 0).
struct Sums {
  float l = 0, f = 0;
};
Sums TightestLoop(const float* a, float x0, float y0, Point4* pts, int n, Rand15 random) {
  double c[12];
  for (int k = 0; k < 12; ++k) c[k] = a[k];
  double x = x0, y = y0, sx = static_cast<double>(x0) + static_cast<double>(1e-6f), sy = y0;
  float sumL = 0;
  Sums out;
  float mn[2] = {}, mx[2] = {};
  float r1 = 0, r2 = 0, n1 = 0, n2 = 0;
  for (int i = 0; i < n; ++i) {
    const double nx = c[0] + c[1] * x + c[2] * (x * x) + c[3] * (x * y) + c[4] * y + c[5] * (y * y);
    const double ny = c[6] + c[7] * x + c[8] * (x * x) + c[9] * (x * y) + c[10] * y + c[11] * (y * y);
    const double snx = c[0] + c[1] * sx + c[2] * (sx * sx) + c[3] * (sx * sy) + c[4] * sy + c[5] * (sy * sy);
    const double sny = c[6] + c[7] * sx + c[8] * (sx * sx) + c[9] * (sx * sy) + c[10] * sy + c[11] * (sy * sy);
    const double dx = snx - nx, dy = sny - ny, d2 = (dx * dx + dy * dy) * 1e9f;
    if (d2 > 0 && d2 <= 1.7976931348623157e308) {
      const double root = std::sqrt(d2);
      sx = nx + dx / root, sy = ny + dy / root;
      sumL = static_cast<float>(sumL + std::log(d2));
      if (i >= 1) out.l = static_cast<float>(0.721347f * static_cast<double>(sumL) / i);
    } else {
      sx = nx, sy = ny;
    }
    x = nx, y = ny;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    pts[i] = Point4{fx, fy, 0, 0};
    if (i == 100) {
      mn[0] = mx[0] = fx, mn[1] = mx[1] = fy;
    } else if (i > 100) {
      if (fx > mx[0]) mx[0] = fx;
      else if (fx < mn[0]) mn[0] = fx;
      if (fy > mx[1]) mx[1] = fy;
      else if (fy < mn[1]) mn[1] = fy;
    }
    if (i == 5000) {
      const double ex = static_cast<double>(mx[0] - mn[0]), ey = static_cast<double>(mx[1] - mn[1]);
      const float h = static_cast<float>(4.0 * static_cast<float>(ex * ex + ey * ey));
      r1 = static_cast<float>(0.001f * static_cast<double>(h)),
      r2 = static_cast<float>(0.00001f * static_cast<double>(h));
      n1 = n2 = 1;
    } else if (i > 5000) {
      const int r = random.Rand15::Next();
      const int k =
          std::clamp(static_cast<int>(static_cast<double>(r) * i * static_cast<double>(3.0518509e-05f)), 0, i);
      const double ddx = static_cast<double>(fx) - pts[k][0], ddy = static_cast<double>(fy) - pts[k][1];
      const double d = ddx * ddx + ddy * ddy;
      if (d < r1) n2 += 1;
      if (d <= r2) {
        n1 += 1;
        out.f = static_cast<float>(0.434294f * std::log(static_cast<double>(n2) / (n1 - 0.5)));
      }
    }
  }
  out.f = std::clamp(out.f, 0.0f, 2.0f);
  float centre[2], scale[2];
  for (int k = 0; k < 2; ++k) {
    centre[k] = mn[k] + (mx[k] - mn[k]) * 0.5f;
    scale[k] = mx[k] - centre[k] == 0 ? 1.0f : 1.0f / (mx[k] - centre[k]);
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 2; ++k) pts[i][k] = (pts[i][k] - centre[k]) * scale[k];
  return out;
}

std::size_t DistinctPoints(const Point4* pts, int n) {
  std::vector<Point4> v(pts, pts + n);
  std::sort(v.begin(), v.end(), [](const Point4& p, const Point4& q) { return std::memcmp(&p, &q, sizeof p) < 0; });
  return static_cast<std::size_t>(
      std::unique(v.begin(), v.end(),
                  [](const Point4& p, const Point4& q) { return std::memcmp(&p, &q, sizeof p) == 0; }) -
      v.begin());
}

// 10^6 points of the start-up attractor computed again (the buffer already in memory) against the
// tightest loop above, alternating in every iteration, from the same state of the generator; the
// clouds and the sums must be equal bit for bit. first_s is a fresh document's first computation,
// which also maps its buffer.
void BM_ComputeAgainstReference(benchmark::State& state) {
  constexpr int kPoints = 1'000'000;
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  std::vector<Point4> refBuffer(kPoints);  // touched once: the reference pays no page faults
  double first = 0, reference = 0, l = 0;
  std::size_t distinct = 0;
  bool same = true;
  for (auto _ : state) {
    CAttractorRef a = CAttractor::FromCode(kStartupCode);
    a->m_nPoints = kPoints;
    IAttractHost host;
    CAttractDoc doc(host, {}, std::make_unique<Rand15>(1));
    const auto t0 = Clock::now();
    doc.Compute(a, true, false, nullptr);
    const auto t1 = Clock::now();
    const Rand15 random = static_cast<Rand15&>(doc.Random());
    doc.Compute(a, true, false, nullptr);
    const auto t2 = Clock::now();
    const Sums sums =
        TightestLoop(a->Coefficients(), a->m_display.x0, a->m_display.y0, refBuffer.data(), kPoints, random);
    const auto t3 = Clock::now();
    first += seconds(t0, t1), reference += seconds(t2, t3);
    state.SetIterationTime(seconds(t1, t2));
    state.PauseTiming();
    same = same && std::memcmp(refBuffer.data(), doc.Points(), sizeof(Point4) * kPoints) == 0 &&
           std::memcmp(&sums.l, &a->m_l, sizeof sums.l) == 0 && std::memcmp(&sums.f, &a->m_f, sizeof sums.f) == 0;
    distinct = DistinctPoints(doc.Points(), kPoints);
    l = a->m_l;
    state.ResumeTiming();
  }
  if (!same) state.SkipWithError("the reference's cloud or sums differ from Compute's");
  state.SetLabel("vs the tightest loop of the start-up map that gives the same cloud and sums");
  state.counters["ref_s"] = benchmark::Counter(reference, benchmark::Counter::kAvgIterations);
  state.counters["first_s"] = benchmark::Counter(first, benchmark::Counter::kAvgIterations);
  state.counters["distinct"] = static_cast<double>(distinct);
  state.counters["l"] = l;
}
BENCHMARK(BM_ComputeAgainstReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same seeded search of case P, with the hooks (arg 1) or without them (arg 0).
void BM_SearchCaseP(benchmark::State& state) {
  const bool hooks = state.range(0) != 0;
  long polls = 0, attempts = 0;
  for (auto _ : state) {
    ActiveHost active;
    IAttractHost plain;
    IAttractHost& host = hooks ? static_cast<IAttractHost&>(active) : plain;
    CAttractDoc doc(host, {}, std::make_unique<Rand15>(20261215));
    doc.NewCase('P');
    benchmark::DoNotOptimize(doc.Attractor().get());
    polls = active.polls;
    attempts = static_cast<long>(doc.History().GetCount());
  }
  state.counters["polls"] = static_cast<double>(polls);
  state.counters["found"] = static_cast<double>(attempts);
}
// Other work on the machine makes single runs vary by 20 %; the fastest of several repetitions
// shows the cost of the hooks themselves.
BENCHMARK(BM_SearchCaseP)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

void BM_ReadConfigWith2000History(benchmark::State& state) {
  const std::filesystem::path cfg =
      std::filesystem::temp_directory_path() / ("attract-bench-" + std::to_string(getpid()) + ".xml");
  {
    IAttractHost host;
    CAttractDoc writer(host, cfg, std::make_unique<Rand15>(3));
    writer.History().RemoveAll();
    writer.Favorites().RemoveAll();
    const std::string cases = "EFGHIJKLMNOPQRSTUVWXYZ[\\]^";
    for (int i = 0; i < 2000; ++i)
      writer.History().AddTail(
          CAttractor::FromCase(cases[static_cast<std::size_t>(i) % cases.size()], writer.Random()));
  }  // written here
  IAttractHost host;
  for (auto _ : state) {
    CAttractDoc doc(host, {}, std::make_unique<Rand15>(3));
    doc.ReadCfg(cfg);
    benchmark::DoNotOptimize(doc.History().GetCount());
    state.counters["entries"] = static_cast<double>(doc.History().GetCount());
  }
  std::filesystem::remove(cfg);
  ResetGlobalDefaults();
}
BENCHMARK(BM_ReadConfigWith2000History)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
