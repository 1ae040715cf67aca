// Hot paths of the attractor finder, run by hand:
//   build/bench/attract_bench
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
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

// The least a computation of the start-up attractor must do, written apart from the engine: a
// double-precision quadratic map of the plane and its shadow, the exponent, the box and the
// dimension sampling, floats stored into a buffer that is already in memory.
double ReferenceLoop(const CAttractor& a, Point4* pts, int n, RandomSource& random) {
  double c[12];
  for (int k = 0; k < 12; ++k) c[k] = a.Coefficient(k + 1);
  const CDisplaySettings& ds = a.m_display;
  double x = ds.x0, y = ds.y0, sx = ds.x0 + 1e-6f, sy = ds.y0;
  auto step = [&](double& px, double& py) {
    const double nx = c[0] + c[1] * px + c[2] * px * px + c[3] * px * py + c[4] * py + c[5] * py * py;
    const double ny = c[6] + c[7] * px + c[8] * px * px + c[9] * px * py + c[10] * py + c[11] * py * py;
    px = nx, py = ny;
  };
  double sum = 0, l = 0;
  float mn[4] = {}, mx[4] = {};
  double r1 = 0, n1 = 1, n2 = 1;
  for (int i = 0; i < n; ++i) {
    step(x, y);
    step(sx, sy);
    const double dx = sx - x, dy = sy - y, d2 = (dx * dx + dy * dy) * 1e9;
    if (d2 > 0) {
      const double root = std::sqrt(d2);
      sx = x + dx / root, sy = y + dy / root;
      sum += std::log(d2);
      if (i >= 1) l = 0.721347 * sum / i;
    }
    pts[i] = Point4{static_cast<float>(x), static_cast<float>(y), 0, 0};
    for (int k = 0; k < 4; ++k) {
      if (pts[i][k] > mx[k]) mx[k] = pts[i][k];
      else if (pts[i][k] < mn[k]) mn[k] = pts[i][k];
    }
    if (i == 5000) r1 = 0.001 * 4 * ((mx[0] - mn[0]) * (mx[0] - mn[0]) + (mx[1] - mn[1]) * (mx[1] - mn[1]));
    if (i > 5000) {
      const int k = static_cast<int>(random.Next() * static_cast<double>(i) * 3.0518509e-05);
      double d = 0;
      for (int j = 0; j < 4; ++j) d += (pts[i][j] - pts[k][j]) * static_cast<double>(pts[i][j] - pts[k][j]);
      if (d < r1) n2 += 1;
      if (d <= r1 * 0.01) n1 += 1;
    }
  }
  return l + n1 + n2;
}

std::size_t DistinctPoints(const Point4* pts, int n) {
  std::vector<Point4> v(pts, pts + n);
  std::sort(v.begin(), v.end(), [](const Point4& p, const Point4& q) { return std::memcmp(&p, &q, sizeof p) < 0; });
  return static_cast<std::size_t>(
      std::unique(v.begin(), v.end(),
                  [](const Point4& p, const Point4& q) { return std::memcmp(&p, &q, sizeof p) == 0; }) -
      v.begin());
}

// 10^6 points of the start-up attractor: the first Compute of a fresh document and a repeated one,
// each against the reference loop in the same iteration (the machine's load changes all three
// alike). Also the cloud's quality: distinct points and the exponent.
void BM_ComputeAgainstReference(benchmark::State& state) {
  constexpr int kPoints = 1'000'000;
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  std::vector<Point4> refBuffer(kPoints);  // touched once: the reference pays no page faults
  double first = 0, repeated = 0, reference = 0, l = 0;
  std::size_t distinct = 0;
  for (auto _ : state) {
    CAttractorRef a = CAttractor::FromCode(kStartupCode);
    a->m_nPoints = kPoints;
    Rand15 refRandom(1);
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(ReferenceLoop(*a, refBuffer.data(), kPoints, refRandom));
    const auto t1 = Clock::now();
    IAttractHost host;
    CAttractDoc doc(host, {}, std::make_unique<Rand15>(1));
    const auto t2 = Clock::now();
    doc.Compute(a, true, false, nullptr);
    const auto t3 = Clock::now();
    doc.Compute(a, true, false, nullptr);
    const auto t4 = Clock::now();
    reference += seconds(t0, t1), first += seconds(t2, t3), repeated += seconds(t3, t4);
    state.SetIterationTime(seconds(t2, t3) + seconds(t3, t4));
    state.PauseTiming();
    distinct = DistinctPoints(doc.Points(), kPoints);
    l = a->m_l;
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ref_ms"] = reference / n * 1e3;
  state.counters["first_ms"] = first / n * 1e3;
  state.counters["repeat_ms"] = repeated / n * 1e3;
  state.counters["first_ratio"] = first / reference;
  state.counters["repeat_ratio"] = repeated / reference;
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
    benchmark::DoNotOptimize(doc.m_attractor.get());
    polls = active.polls;
    attempts = static_cast<long>(doc.m_history.GetCount());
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
    writer.m_history.RemoveAll();
    writer.m_favorites.RemoveAll();
    const std::string cases = "EFGHIJKLMNOPQRSTUVWXYZ[\\]^";
    for (int i = 0; i < 2000; ++i)
      writer.m_history.AddTail(
          CAttractor::FromCase(cases[static_cast<std::size_t>(i) % cases.size()], writer.Random()));
  }  // written here
  IAttractHost host;
  for (auto _ : state) {
    CAttractDoc doc(host, {}, std::make_unique<Rand15>(3));
    doc.ReadCfg(cfg);
    benchmark::DoNotOptimize(doc.m_history.GetCount());
    state.counters["entries"] = static_cast<double>(doc.m_history.GetCount());
  }
  std::filesystem::remove(cfg);
  ResetGlobalDefaults();
}
BENCHMARK(BM_ReadConfigWith2000History)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
