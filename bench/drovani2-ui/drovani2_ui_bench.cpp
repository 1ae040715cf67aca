// The tiling view's costs, run by hand under Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24"):
// a fitted repaint of generation 12 of the sun at 1280 x 1024, the same tiling zoomed in by 1000
// (culling leaves a few tiles), and how long a typed key waits while a deflation from generation
// 13 to 14 runs on the worker.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <vector>
#include <thread>

#include <wx/app.h>
#include <wx/init.h>

#include "core/tiling_painter.h"
#include "drovani2_view.h"
#include "main_frame.h"
#include "resources.h"

namespace {

// A 1280 x 1024 client area with the zoom view's mapping: the page fitted and centred, or zoomed
// about the page's centre by `zoom` on top of that.
void prepare(paint::DC& dc, double zoom) {
  const int w = 1280, h = 1024;
  const double total = 1024.0 * zoom;
  dc.setMapMode(paint::MapMode::Anisotropic);
  dc.setWindowExt(28000, 28000);
  dc.setViewportExt(int(total), int(total));
  if (zoom == 1.0) dc.setViewportOrg((w - h) / 2, 0);
  else dc.setViewportOrg(int(w / 2 - total / 2), int(h / 2 - total / 2));
}

// The worker's completions, run on this thread (as the event loop would).
std::mutex g_queueMutex;
std::vector<std::function<void()>> g_queue;
void runQueued() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(g_queueMutex);
    tasks.swap(g_queue);
  }
  for (auto& t : tasks) t();
}

drovani2::CDrovani2Doc& generation(int g) {
  static drovani2::CDrovani2Doc doc([](std::function<void()> f) {
    std::lock_guard lock(g_queueMutex);
    g_queue.push_back(std::move(f));
  });
  static int built = -1;
  if (built != g) {
    doc.InsertPrototile(drovani2::Prototile::Sun);
    for (int i = 0; i < g; ++i) {
      doc.OnDeflate();
      while (!doc.IsDeflateEnabled()) {
        runQueued();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    built = g;
  }
  return doc;
}

void BM_FittedRepaintGeneration12(benchmark::State& state) {
  drovani2::CDrovani2Doc& doc = generation(12);
  paint::Bitmap b(1280, 1024);
  for (auto _ : state) {
    b.fill(paint::kWhite);
    paint::DC dc(b);
    prepare(dc, 1.0);
    drovani2::TilingPainter(doc).OnDraw(dc, {0, 0, 1280, 1024});
    benchmark::DoNotOptimize(b.rgbRow(512));
  }
  state.counters["triangles"] = double(doc.CurrentCount());
}
BENCHMARK(BM_FittedRepaintGeneration12)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RepaintZoomedIn1000Generation12(benchmark::State& state) {
  drovani2::CDrovani2Doc& doc = generation(12);
  paint::Bitmap b(1280, 1024);
  for (auto _ : state) {
    b.fill(paint::kWhite);
    paint::DC dc(b);
    prepare(dc, 1000.0);
    drovani2::TilingPainter(doc).OnDraw(dc, {0, 0, 1280, 1024});
    benchmark::DoNotOptimize(b.rgbRow(512));
  }
}
BENCHMARK(BM_RepaintZoomedIn1000Generation12)->Unit(benchmark::kMillisecond);

// Runs a command while the program keeps handling its events.
void runPumping(const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

void pumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The whole program: a typed key ("1" or "2", the set) while the worker deflates generation 13
// into 14. The time includes starting xdotool (a few milliseconds).
void BM_KeyWhileDeflating13To14(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "drovani2";
  static char* argv[] = {name, nullptr};
  wxApp::SetInstance(new CDrovani2App);
  wxEntryStart(argc, argv);
  wxTheApp->CallOnInit();
  auto view = [] { return dynamic_cast<CDrovani2View*>(theApp().docManager()->GetCurrentView()); };
  pumpUntil([&] { return view() && view()->canvas()->backBuffer().width() > 0; });
  drovani2::CDrovani2Doc& doc = view()->doc();
  doc.InsertPrototile(drovani2::Prototile::Sun);
  for (int i = 0; i < 13; ++i) {
    doc.OnDeflate();
    pumpUntil([&] { return doc.IsDeflateEnabled(); });
  }
  runPumping("xdotool windowfocus --sync $(xdotool search --onlyvisible --name '^Drovani 2$' | head -n 1)");
  double worst = 0;
  int presses = 0;
  doc.OnDeflate();
  for (auto _ : state) {
    const int want = doc.m_nSet == 2 ? 1 : 2;
    const auto t0 = std::chrono::steady_clock::now();
    runPumping("xdotool key " + std::to_string(want));
    pumpUntil([&] { return doc.m_nSet == want; });
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    worst = std::max(worst, ms);
    ++presses;
  }
  state.counters["worst_ms"] = worst;
  state.counters["worker_still_running"] = doc.IsDeflateEnabled() ? 0 : 1;
  pumpUntil([&] { return doc.IsDeflateEnabled(); });
  state.counters["triangles_after"] = double(doc.CurrentCount());
  for (wxWindow* w : wxTopLevelWindows) w->Destroy();
}
BENCHMARK(BM_KeyWhileDeflating13To14)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
