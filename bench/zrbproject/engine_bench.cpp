// 10^7 iterations of the default map with grey steps on a 2000-pixel canvas.
#include <benchmark/benchmark.h>

#include "zrbproject/zrb.h"

using namespace zrbproject;

static void BM_Render10M(benchmark::State& st) {
  paint::Bitmap picture(2000, 2000);
  RenderSettings s;
  s.iterations = 10000000;
  s.size = 250;
  s.steps = int(st.range(0));
  s.randomizer = 10;
  JitterRandom random;
  RenderProgress none;
  for (auto _ : st) {
    picture.fill(paint::kWhite);
    RenderResult r = render(s, random, picture, none);
    benchmark::DoNotOptimize(r.plotted);
  }
}
BENCHMARK(BM_Render10M)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
