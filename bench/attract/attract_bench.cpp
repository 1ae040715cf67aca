// Hot paths of the attractor finder, run by hand:
//   build/bench/attract_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/attract_doc.h"

using namespace attract;

namespace {

// The hooks a GUI installs: a key-state query that costs tens of microseconds under X, and a
// status pane that keeps its text.
class ActiveHost : public IAttractHost {
 public:
  void SetStatusText(int pane, const std::string& text) override { panes[pane] = text; }
  bool CancelRequested() override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(40);
    while (std::chrono::steady_clock::now() < end) {
    }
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
      writer.m_history.AddTail(CAttractor::FromCase(cases[static_cast<std::size_t>(i) % cases.size()], writer.Random()));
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
