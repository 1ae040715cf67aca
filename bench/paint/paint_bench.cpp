// Raster speed: a full-screen fill plus 10,000 lines, and the pieces on their own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "paint/paint.h"

using namespace paint;

namespace {

// Returns 2n points, each pair one line's ends; the fixed seed makes every run draw the same
// lines, and the shift drops the generator's short-period low bits. w and h must be positive.
std::vector<Point> randomEnds(int n, int w, int h) {
  std::vector<Point> pts;
  std::uint32_t s = 12345;
  auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  for (int i = 0; i < 2 * n; ++i) pts.push_back({int(next() % std::uint32_t(w)), int(next() % std::uint32_t(h))});
  return pts;
}

void FillPlus10kLines(benchmark::State& state) {
  // The pen width, 0 or 3 as registered below.
  const int width = int(state.range(0));
  Bitmap b(1920, 1080);
  DC dc(b);
  const auto ends = randomEnds(10000, 1920, 1080);
  auto pen = dc.select(Pen{PenStyle::Solid, width, rgb(20, 40, 200)});
  for (auto _ : state) {
    // Refilling on each iteration gives every pass the same white start.
    dc.fillRect(Rect{0, 0, 1920, 1080}, Brush::solid(kWhite));
    for (std::size_t i = 0; i < ends.size(); i += 2) {
      dc.moveTo(ends[i].x, ends[i].y);
      dc.lineTo(ends[i + 1].x, ends[i + 1].y);
    }
    // Keeps the drawing from being optimized away.
    benchmark::DoNotOptimize(b.rgbPixels().data());
  }
}
BENCHMARK(FillPlus10kLines)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void Fill1080p(benchmark::State& state) {
  Bitmap b(1920, 1080);
  DC dc(b);
  for (auto _ : state) {
    dc.fillRect(Rect{0, 0, 1920, 1080}, Brush::solid(kWhite));
    benchmark::DoNotOptimize(b.rgbPixels().data());
  }
}
BENCHMARK(Fill1080p)->Unit(benchmark::kMillisecond);

void HugeArcUnderZoom(benchmark::State& state) {
  Bitmap b(1920, 1080);
  DC dc(b);
  dc.setMapMode(MapMode::Anisotropic);
  dc.setWindowExt(28000, 28000);
  // Viewport over window is 3000, and the origin maps logical (14000, 7000) to pixel (960, 540);
  // the arc's 14,000-unit box is thus 42,000,000 pixels wide, almost all of it off the picture.
  dc.setViewportExt(84000000, 84000000);
  dc.setViewportOrg(-3000 * 14000 + 960, -3000 * 7000 + 540);
  auto pen = dc.select(Pen{PenStyle::Solid, 1, kBlack});
  for (auto _ : state) dc.arc(7000, 21000, 21000, 7000, 21000, 14000, 7000, 14000);
}
BENCHMARK(HugeArcUnderZoom)->Unit(benchmark::kMillisecond);

void PolygonFill(benchmark::State& state) {
  Bitmap b(1920, 1080);
  DC dc(b);
  // A null pen leaves only the brush fill to time.
  auto pen = dc.select(Pen{PenStyle::Null, 0, kBlack});
  auto brush = dc.select(Brush::solid(rgb(200, 0, 0)));
  const Point star[] = {{960, 10}, {1500, 1070}, {100, 400}, {1800, 400}, {400, 1070}};
  for (auto _ : state) dc.polygon(star);
}
BENCHMARK(PolygonFill)->Unit(benchmark::kMillisecond);

void FloodFill1080p(benchmark::State& state) {
  Bitmap b(1920, 1080);
  DC dc(b);
  Color c = 0;
  for (auto _ : state) {
    auto brush = dc.select(Brush::solid(c));
    dc.extFloodFillBorder(960, 540, kWhite);
    // Alternating between 0 and rgb(1, 2, 3) means no fill uses the colour the previous one left.
    c = c ? 0 : rgb(1, 2, 3);
  }
}
BENCHMARK(FloodFill1080p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
