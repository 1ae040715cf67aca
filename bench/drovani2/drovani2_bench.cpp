// Hot paths of drovani2: deflation, painting a deep generation, stopping a deep deflation, the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/dvx_file.h"
#include "core/tiling_painter.h"

namespace drovani2 {
namespace {

const TriangleList& SunGeneration(int g) {
  static std::map<int, TriangleList> cache;
  auto it = cache.find(g);
  if (it != cache.end()) return it->second;
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Sun);
  TriangleList list = doc.Current(), next;
  for (int i = 0; i < g; ++i) {
    DeflateAll(list, next);
    list.swap(next);
  }
  return cache[g] = std::move(list);
}

// Generation 11 to 12 (463650 to 1213800 triangles) into a fresh list, as the worker does.
void BM_DeflateGeneration11To12(benchmark::State& state) {
  const TriangleList& g11 = SunGeneration(11);
  for (auto _ : state) {
    TriangleList out;
    DeflateAll(g11, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triangles"] = double(DeflatedCount(g11));
}
BENCHMARK(BM_DeflateGeneration11To12)->Unit(benchmark::kMillisecond);

// The yardstick: copying generation 12's bytes into a fresh list.
void BM_CopyGeneration12(benchmark::State& state) {
  const TriangleList& g12 = SunGeneration(12);
  for (auto _ : state) {
    TriangleList out(g12);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MB"] = double(g12.size() * sizeof(CTriangle)) / 1e6;
}
BENCHMARK(BM_CopyGeneration12)->Unit(benchmark::kMillisecond);

struct Queue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> tasks;
  void Post(std::function<void()> t) {
    std::lock_guard l(m);
    tasks.push_back(std::move(t));
    cv.notify_all();
  }
  void WaitAndRun() {
    std::unique_lock l(m);
    cv.wait(l, [&] { return !tasks.empty(); });
    auto t = std::move(tasks.front());
    tasks.pop_front();
    l.unlock();
    t();
  }
};

// The whole command: Deflate on a document holding generation 11 until its completion has run.
void BM_WorkerDeflate11To12(benchmark::State& state) {
  Queue ui;
  CDrovani2Doc doc([&](std::function<void()> t) { ui.Post(std::move(t)); });
  for (auto _ : state) {
    state.PauseTiming();
    doc.ApplyLoaded(doc, 0, SunGeneration(11));
    state.ResumeTiming();
    doc.OnDeflate();
    ui.WaitAndRun();
  }
}
BENCHMARK(BM_WorkerDeflate11To12)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1024 x 768 view fitted to the page, generation 12 in P2 with fill and border lines.
void BM_PaintGeneration12P2(benchmark::State& state) {
  CDrovani2Doc doc(nullptr);
  doc.ApplyLoaded(doc, 0, SunGeneration(12));
  doc.m_bFill = 1;
  doc.m_bBorderLines = 1;
  paint::Bitmap bmp(1024, 768);
  for (auto _ : state) {
    bmp.fill(paint::kWhite);
    paint::DC dc(bmp);
    dc.setMapMode(paint::MapMode::Anisotropic);
    dc.setWindowExt(28000, 28000);
    dc.setViewportExt(768, 768);
    dc.setViewportOrg((1024 - 768) / 2, 0);
    TilingPainter(doc).OnDraw(dc, paint::Rect{0, 0, 1024, 768});
  }
}
BENCHMARK(BM_PaintGeneration12P2)->Unit(benchmark::kMillisecond);

// Clear while the worker deflates generation 13 (3.2M triangles) into 14: time of the Clear only.
void BM_ClearDuringGeneration13To14(benchmark::State& state) {
  Queue ui;
  CDrovani2Doc doc([&](std::function<void()> t) { ui.Post(std::move(t)); });
  const TriangleList& g13 = SunGeneration(13);
  for (auto _ : state) {
    doc.ApplyLoaded(doc, 0, g13);
    doc.OnDeflate();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // well into the deflation
    const auto t0 = std::chrono::steady_clock::now();
    doc.ClearTiling();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_ClearDuringGeneration13To14)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

std::string BenchFile() {
  return (std::filesystem::temp_directory_path() / "drovani2-bench-g12.dvx").string();
}

void BM_SaveGeneration12(benchmark::State& state) {
  CDrovani2Doc doc(nullptr);
  doc.ApplyLoaded(doc, 0, SunGeneration(12));
  for (auto _ : state) doc.SaveDvx(BenchFile());
  state.counters["MB"] = double(std::filesystem::file_size(BenchFile())) / 1e6;
}
BENCHMARK(BM_SaveGeneration12)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadGeneration12(benchmark::State& state) {
  {
    CDrovani2Doc doc(nullptr);
    doc.ApplyLoaded(doc, 0, SunGeneration(12));
    doc.SaveDvx(BenchFile());
  }
  CDrovani2Doc doc(nullptr);
  for (auto _ : state) doc.LoadDvx(BenchFile());
  std::filesystem::remove(BenchFile());
}
BENCHMARK(BM_LoadGeneration12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace drovani2

BENCHMARK_MAIN();
