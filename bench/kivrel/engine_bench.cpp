// Hot paths of the attractor renderer: the chaos test, the default render and the cloud generation.
#include "kivrel/cloud.h"
#include "kivrel/render.h"

#include <benchmark/benchmark.h>

using namespace kivrel;

namespace {

// A Lorenz set the test accepts, so every test runs all 4000 steps of both trajectories.
Attractor accepted_lorenz() {
  Attractor a;
  a.params = {10, 28, 2.6667, 0.02, 0};
  LcgRandom15 r;
  r.srand(1);
  test_attractor(a, r);
  return a;
}

void BM_ChaosTests10000(benchmark::State& state) {
  Attractor a = accepted_lorenz();
  LcgRandom15 r;
  for (auto _ : state) {
    int accepted = 0;
    for (int i = 0; i < 10000; ++i) {
      test_attractor(a, r);
      accepted += a.valid;
    }
    benchmark::DoNotOptimize(accepted);
  }
}
BENCHMARK(BM_ChaosTests10000)->Unit(benchmark::kMillisecond);

void BM_DefaultRender(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  Camera cam;
  cam.view_width = 740;
  cam.view_height = 680;
  fit_view(cam, a);
  RenderSettings s;
  s.method = static_cast<int>(state.range(0));
  s.iterations = 5000000;
  s.radius1 = 20;
  s.radius2 = 200;
  std::vector<std::uint16_t> buffer;
  allocate_samples(buffer, 1440, 900);
  stops = {white, {255, 0, 0}};
  for (auto _ : state) {
    render_image(buffer, 1440, 900, cam, a, s);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel(method_names[s.method]);
}
BENCHMARK(BM_DefaultRender)->Arg(Smoke)->Arg(Circles)->Arg(Basic)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Cloud10M(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  std::vector<double> v, c;
  for (auto _ : state) {
    generate_cloud(a, Velocity, 10000000, 40, v, c);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_Cloud10M)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
