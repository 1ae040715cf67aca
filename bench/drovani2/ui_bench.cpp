// The tiling view's costs, run by hand under Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24"):
// a fitted repaint of generation 12 of the sun at 1280 x 1024, the same tiling zoomed in by 1000
// (culling leaves a few tiles), and how long a typed key (a set key, a mode key) waits while a
// deflation from generation 13 to 14 runs on the worker.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "drovani2/res/resources.h"
#include "drovani2/tiling_painter.h"
#include "drovani2/ui/drovani2_view.h"
#include "drovani2/ui/main_frame.h"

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

// Repaints generation 12 into a 1280 x 1024 bitmap at the given zoom, each time from white.
void repaintGeneration12(benchmark::State& state, double zoom) {
  drovani2::CDrovani2Doc& doc = generation(12);
  paint::Bitmap b(1280, 1024);
  for (auto _ : state) {
    b.fill(paint::kWhite);
    paint::DC dc(b);
    prepare(dc, zoom);
    drovani2::TilingPainter(doc).OnDraw(dc, {0, 0, 1280, 1024});
    benchmark::DoNotOptimize(b.rgbRow(512));
  }
  state.counters["triangles"] = double(doc.CurrentCount());
}

void BM_FittedRepaintGeneration12(benchmark::State& state) { repaintGeneration12(state, 1.0); }
BENCHMARK(BM_FittedRepaintGeneration12)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RepaintZoomedIn1000Generation12(benchmark::State& state) { repaintGeneration12(state, 1000.0); }
BENCHMARK(BM_RepaintZoomedIn1000Generation12)->Unit(benchmark::kMillisecond);

// Runs a command while the program keeps handling its events. Spawned without copying this
// process's page tables (fork would, and the tilings take a gigabyte): the time is the key's.
void runPumping(const std::string& command) {
  const char* args[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// One xdotool for the whole run, reading its commands from a pipe: a key is typed as soon as its
// line is written, without xdotool's own pause between press and release, so the time measured is
// the program's, not a process start (tens of milliseconds, hundreds on a loaded machine).
class Typist {
 public:
  Typist() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* args[] = {"xdotool", "-", nullptr};
    if (posix_spawnp(&m_pid, "xdotool", &actions, nullptr, const_cast<char* const*>(args), environ) == 0)
      m_in = fdopen(fds[1], "w");
    else close(fds[1]);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
  }
  ~Typist() {
    if (!m_in) return;
    std::fclose(m_in);
    waitpid(m_pid, nullptr, 0);
  }
  // A command that types nothing, answered once xdotool is up (its start is not a key's wait).
  void warmUp() {
    if (!m_in) return;
    std::fprintf(m_in, "getmouselocation\n");
    std::fflush(m_in);
  }
  void key(const std::string& name) {
    if (!m_in) return;
    std::fprintf(m_in, "key --delay 0 %s\n", name.c_str());
    std::fflush(m_in);
  }

 private:
  pid_t m_pid = 0;
  std::FILE* m_in = nullptr;
};

void pumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

Typist& typist() {
  static Typist t;
  return t;
}

// The whole program, started once: a window with the sun deflated to generation 13.
CDrovani2View* view() { return dynamic_cast<CDrovani2View*>(theApp().docManager()->GetCurrentView()); }

drovani2::CDrovani2Doc& programAtGeneration13() {
  static bool started = false;
  if (!started) {
    static int argc = 1;
    static char name[] = "drovani2";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new CDrovani2App);
    wxEntryStart(argc, argv);
    wxTheApp->CallOnInit();
    pumpUntil([&] { return view() && view()->canvas()->backBuffer().width() > 0; });
    runPumping("xdotool windowfocus --sync $(xdotool search --onlyvisible --name '^Drovani 2$' | head -n 1)");
    typist().warmUp();
    started = true;
  }
  drovani2::CDrovani2Doc& doc = view()->doc();
  doc.InsertPrototile(drovani2::Prototile::Sun);
  for (int i = 0; i < 13; ++i) {
    doc.OnDeflate();
    pumpUntil([&] { return doc.IsDeflateEnabled(); });
  }
  return doc;
}

// A typed key while the worker deflates generation 13 into 14, from the key to the command's
// effect. Keys come as a person types them, 150 ms apart whatever the program is doing: each is
// typed from a thread of its own while the program goes on with its events (the picture the
// previous key asked for, the one of generation 13 that the completed deflation asked for).
void keyWhileDeflating(benchmark::State& state, const char* keyA, const char* keyB,
                       const std::function<bool(bool)>& acted) {
  drovani2::CDrovani2Doc& doc = programAtGeneration13();
  double worst = 0;
  std::vector<double> times;
  bool a = !acted(true);
  doc.OnDeflate();
  for (auto _ : state) {
    std::chrono::steady_clock::time_point t0;
    std::thread typing([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      t0 = std::chrono::steady_clock::now();
      typist().key(a ? keyA : keyB);
    });
    pumpUntil([&] { return acted(a); });
    typing.join();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    worst = std::max(worst, ms);
    times.push_back(ms);
    a = !a;
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["worst_ms"] = worst;
  state.counters["worker_still_running"] = doc.IsDeflateEnabled() ? 0 : 1;
  pumpUntil([&] { return doc.IsDeflateEnabled(); });
  state.counters["triangles_after"] = double(doc.CurrentCount());
}

// "1" or "2": the set switched.
void BM_KeyWhileDeflating13To14(benchmark::State& state) {
  keyWhileDeflating(state, "1", "2", [](bool first) { return view()->doc().m_nSet == (first ? 1 : 2); });
}
BENCHMARK(BM_KeyWhileDeflating13To14)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// "o" or "i": the mouse mode changed, the view's zoom mode with it and the toolbar showing it.
void BM_ModeKeyWhileDeflating13To14(benchmark::State& state) {
  keyWhileDeflating(state, "o", "i", [](bool first) {
    wxTheApp->ProcessIdle();  // the toolbar's state follows at idle time
    return view()->zoomMode() == (first ? 2 : 1) &&
           mainFrame()->m_wndToolBar->isChecked(first ? drovani2::res::kCmdZoomOutMode : drovani2::res::kCmdZoomInMode);
  });
  for (wxWindow* w : wxTopLevelWindows) w->Destroy();
}
BENCHMARK(BM_ModeKeyWhileDeflating13To14)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
