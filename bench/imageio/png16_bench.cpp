// The 3840 x 2160 16-bit PNG of a render (50 MB of samples): what the user waits for after the
// points are counted. Ours is compared with libpng's serial write at the same settings (no filter,
// level 2, big-endian swap) into memory, interleaved; the parts of the serial time (the byte swap,
// zlib alone, libpng's rows) are listed beside it.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sched.h>
#include <zlib.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "imageio/png.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 3840, kHeight = 2160;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Like a density render: black where no point fell, a cloud of smoothly varying grey-blue counts
// with the grain of the hits where they did.
const std::vector<std::uint16_t>& render() {
  static const std::vector<std::uint16_t> samples = [] {
    std::vector<std::uint16_t> s(std::size_t(kWidth) * kHeight * 3, 0);
    std::mt19937 rng(3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const double u = (x - kWidth / 2.0) / (kWidth / 3.0), v = (y - kHeight / 2.0) / (kHeight / 3.0);
        const double ring = std::exp(-8 * std::pow(u * u + v * v - 0.6, 2)) * (0.6 + 0.4 * std::sin(5 * u + 3 * v));
        if (ring < 0.05) continue;
        const double level = ring * 52000 + double(rng() % 256);
        std::uint16_t* p = &s[(std::size_t(y) * kWidth + x) * 3];
        p[0] = std::uint16_t(level * 0.8);
        p[1] = std::uint16_t(level * 0.9);
        p[2] = std::uint16_t(level);
      }
    return s;
  }();
  return samples;
}

void appendTo(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// libpng's serial write at our settings, into memory. Bottom-up rows as Kivrel keeps them.
std::vector<std::uint8_t> libpngSerial(const std::vector<std::uint16_t>& s) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendTo, nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 2);
  png_write_info(png, info);
  png_set_swap(png);
  for (int y = kHeight - 1; y >= 0; --y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(s.data() + std::size_t(y) * kWidth * 3));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void BM_Png16VsLibpngSerial(benchmark::State& state) {
  const auto& s = render();
  double refSeconds = 0;
  std::size_t ours = 0, ref = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    auto bytes = imageio::encodePng16(kWidth, kHeight, s, imageio::RowOrder::BottomUp);
    state.SetIterationTime(secondsSince(t));
    ours = bytes.size();
    bytes = {};
    t = Clock::now();
    auto plain = libpngSerial(s);
    refSeconds += secondsSince(t);
    ref = plain.size();
  }
  state.counters["ref_s"] = benchmark::Counter(refSeconds, benchmark::Counter::kAvgIterations);
  state.counters["ours_MB"] = double(ours) / 1e6;
  state.counters["ref_MB"] = double(ref) / 1e6;
  state.SetLabel("vs libpng's serial write at the same settings, " + std::to_string(usableCpus()) + " CPUs");
}
BENCHMARK(BM_Png16VsLibpngSerial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same to a file, as Kivrel saves it: ours through the atomic save (synced), the reference
// written by libpng into a file that is then synced too.
void BM_Png16FileVsLibpngSerial(benchmark::State& state) {
  const auto& s = render();
  char dir[] = "/tmp/imageio-bench-XXXXXX";
  if (!mkdtemp(dir)) return state.SkipWithError("no temporary folder");
  const std::string ours = std::string(dir) + "/ours.png", plain = std::string(dir) + "/plain.png";
  double refSeconds = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    imageio::writePng16(ours, kWidth, kHeight, s, imageio::RowOrder::BottomUp);
    state.SetIterationTime(secondsSince(t));
    t = Clock::now();
    const auto bytes = libpngSerial(s);
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    if (!f) return state.SkipWithError("cannot write the reference");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    ::fsync(::fileno(f));
    std::fclose(f);
    refSeconds += secondsSince(t);
  }
  std::filesystem::remove_all(dir);
  state.counters["ref_s"] = benchmark::Counter(refSeconds, benchmark::Counter::kAvgIterations);
  state.SetLabel("to a synced file, vs libpng's serial write, " + std::to_string(usableCpus()) + " CPUs");
}
BENCHMARK(BM_Png16FileVsLibpngSerial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Where the serial time goes: the big-endian rows alone, and zlib at level 2 over them alone.
std::vector<std::uint8_t> filteredRows(const std::vector<std::uint16_t>& s) {
  std::vector<std::uint8_t> rows(std::size_t(kHeight) * (std::size_t(kWidth) * 6 + 1));
  std::uint8_t* d = rows.data();
  for (int y = kHeight - 1; y >= 0; --y) {
    *d++ = 0;
    const std::uint16_t* r = s.data() + std::size_t(y) * kWidth * 3;
    for (int k = 0; k < kWidth * 3; ++k) {
      *d++ = std::uint8_t(r[k] >> 8);
      *d++ = std::uint8_t(r[k]);
    }
  }
  return rows;
}

void BM_Png16SerialSwapOnly(benchmark::State& state) {
  const auto& s = render();
  for (auto _ : state) benchmark::DoNotOptimize(filteredRows(s).data());
}
BENCHMARK(BM_Png16SerialSwapOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Png16SerialZlibOnly(benchmark::State& state) {
  const auto rows = filteredRows(render());
  std::vector<std::uint8_t> out(compressBound(uLong(rows.size())));
  for (auto _ : state) {
    uLongf n = uLongf(out.size());
    compress2(out.data(), &n, rows.data(), uLong(rows.size()), 2);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Png16SerialZlibOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
