// BMP decoding speed: a 4000 x 3000 24-bit picture, the size of a photograph a user might load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imageio/bmp.h"

namespace {

std::vector<std::uint8_t> makeFile(int w, int h) {
  paint::Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = b.rgbRow(y);
    for (int x = 0; x < w; ++x) row[x] = paint::rgb(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y));
  }
  return imageio::encodeBmp(b, 24);
}

void BM_DecodeBmp24(benchmark::State& state) {
  const auto file = makeFile(4000, 3000);
  for (auto _ : state) {
    paint::Bitmap b = imageio::decodeBmp(file);
    benchmark::DoNotOptimize(b.rgbPixels().data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_DecodeBmp24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
