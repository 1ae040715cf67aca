// The tiling view's costs, run by hand under Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24"):
// a fitted repaint of generation 12 of the sun at 1280 x 1024, the same tiling zoomed in by 1000
// (culling leaves a few tiles), and how long a typed key (a set key, a mode key) waits while a
// deflation from generation 13 to 14 runs on the worker, and how long a set key takes to reach the
// screen at 1000 x 720 with generation 12. Every wait is bounded: the program stays up for the whole
// run, so any number of repetitions can follow each other.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

#include "bench_wx.h"
#include "drovani2/res/resources.h"
#include "drovani2/tiling_painter.h"
#include "drovani2/ui/drovani2_app.h"
#include "drovani2/ui/drovani2_view.h"
#include "drovani2/ui/main_frame.h"

using namespace drovani2;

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

using bench::runPumping;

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

Typist& typist() {
  static Typist t;
  return t;
}

// The whole program, started once: a window with the sun deflated to generation 13.
CDrovani2View* view() { return dynamic_cast<CDrovani2View*>(theApp().docManager()->GetCurrentView()); }

// The program, started once for the whole run.
bool startProgram() {
  static bool started = false;
  if (!started) {
    static int argc = 1;
    static char name[] = "drovani2";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new CDrovani2App);
    wxEntryStart(argc, argv);
    wxTheApp->CallOnInit();
    if (!bench::pumpUntil([&] { return view() && view()->canvas()->backBuffer().width() > 0; })) return false;
    runPumping("xdotool windowfocus --sync $(xdotool search --onlyvisible --name '^Drovani 2$' | head -n 1)");
    typist().warmUp();
    started = true;
  }
  return true;
}

// The sun deflated to generation g in the program's window; null when the program did not get there.
drovani2::CDrovani2Doc* programAtGeneration(int g) {
  if (!startProgram()) return nullptr;
  drovani2::CDrovani2Doc& doc = view()->doc();
  if (!bench::pumpUntil([&] { return doc.IsDeflateEnabled(); })) return nullptr;
  doc.InsertPrototile(drovani2::Prototile::Sun);
  for (int i = 0; i < g; ++i) {
    doc.OnDeflate();
    if (!bench::pumpUntil([&] { return doc.IsDeflateEnabled(); })) return nullptr;
  }
  return &doc;
}

// A typed key while the worker deflates generation 13 into 14, from the key to the command's
// effect. Keys come as a person types them, 150 ms apart whatever the program is doing: each is
// typed from a thread of its own while the program goes on with its events (the picture the
// previous key asked for, the one of generation 13 that the completed deflation asked for).
void keyWhileDeflating(benchmark::State& state, const char* keyA, const char* keyB,
                       const std::function<bool(bool)>& acted) {
  drovani2::CDrovani2Doc* doc = programAtGeneration(13);
  if (!doc) {
    state.SkipWithError("the program did not reach generation 13");
    return;
  }
  double worst = 0;
  std::vector<double> times;
  bool a = !acted(true);
  doc->OnDeflate();
  for (auto _ : state) {
    std::chrono::steady_clock::time_point t0;
    std::thread typing([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      t0 = std::chrono::steady_clock::now();
      typist().key(a ? keyA : keyB);
    });
    const bool done = bench::pumpUntil([&] { return acted(a); }, std::chrono::seconds(20));
    typing.join();
    if (!done) {
      state.SkipWithError("the key was not acted on");
      break;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    worst = std::max(worst, ms);
    times.push_back(ms);
    a = !a;
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["worst_ms"] = worst;
  state.counters["worker_still_running"] = doc->IsDeflateEnabled() ? 0 : 1;
  bench::pumpUntil([&] { return doc->IsDeflateEnabled(); });
  state.counters["triangles_after"] = double(doc->CurrentCount());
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
}
BENCHMARK(BM_ModeKeyWhileDeflating13To14)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The view's area of the screen, read from the X server as another program would see it.
class ScreenReader {
 public:
  ScreenReader() : m_display(XOpenDisplay(nullptr)) {}
  ~ScreenReader() {
    if (m_display) XCloseDisplay(m_display);
  }
  // True when the screen at the rectangle shows exactly the picture.
  bool shows(const wxRect& r, const paint::Bitmap& picture) {
    if (!m_display || r.width != picture.width() || r.height != picture.height()) return false;
    XImage* img = XGetImage(m_display, DefaultRootWindow(m_display), r.x, r.y, unsigned(r.width), unsigned(r.height),
                            AllPlanes, ZPixmap);
    if (!img) return false;
    bool same = img->bits_per_pixel == 32;
    for (int y = 0; same && y < r.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(img->data + std::size_t(y) * img->bytes_per_line);
      const std::uint32_t* want = picture.rgbRow(y);
      for (int x = 0; x < r.width; ++x) {
        const std::uint32_t c = want[x];  // 0x00BBGGRR against the server's 0x00RRGGBB
        if ((row[x] & 0xFFFFFF) != (((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF))) {
          same = false;
          break;
        }
      }
    }
    XDestroyImage(img);
    return same;
  }

 private:
  Display* m_display;
};

// The picture the view must come to show for set `set`: drawn here, as the painting thread draws it.
paint::Bitmap expectedPicture(drovani2::CDrovani2Doc& doc, int set) {
  const int before = doc.m_nSet;
  doc.m_nSet = set;
  const wxSize client = view()->canvas()->GetClientSize();
  paint::Bitmap b(client.x, client.y);
  b.fill(paint::kWhite);
  paint::DC dc(b);
  view()->OnPrepareDC(dc);
  drovani2::TilingPainter(doc).OnDraw(dc, view()->clientRect());
  doc.m_nSet = before;
  return b;
}

// "1" or "2" typed into a 1000 x 720 window showing generation 12 (1.2 million triangles), until the
// screen shows the other set's picture, read back from the X server pixel for pixel.
void BM_SetKeyToScreenGeneration12(benchmark::State& state) {
  drovani2::CDrovani2Doc* doc = programAtGeneration(12);
  if (!doc) {
    state.SkipWithError("the program did not reach generation 12");
    return;
  }
  mainFrame()->SetSize(1000, 720);
  view()->ZoomToFit();
  ScreenReader screen;
  const wxWindow* canvas = view()->canvas();
  if (!bench::pumpUntil(state, "the window was not laid out", [&] {
        view()->canvas()->Update();
        return mainFrame()->GetSize() == wxSize(1000, 720) && view()->pictureCurrent();
      }))
    return;
  const paint::Bitmap p1 = expectedPicture(*doc, 1), p2 = expectedPicture(*doc, 2);
  bool one = doc->m_nSet != 1;
  std::vector<double> times, drawn;
  for (auto _ : state) {
    const paint::Bitmap& want = one ? p1 : p2;
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t serial = view()->pictureSerial();
    typist().key(one ? "1" : "2");
    // the painting thread's picture first (a cheap test), then the screen
    if (!bench::pumpUntil(
            state, "no picture was drawn", [&] { return view()->pictureSerial() != serial; }, std::chrono::seconds(20)))
      break;
    drawn.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!bench::pumpUntil(
            state, "the picture did not reach the screen", [&] { return screen.shows(canvas->GetScreenRect(), want); },
            std::chrono::seconds(20)))
      break;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    times.push_back(s * 1e3);
    one = !one;
    // a person looks at the picture before the next key
    bench::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
  std::sort(drawn.begin(), drawn.end());
  state.counters["drawn_median_ms"] = drawn.empty() ? 0.0 : drawn[drawn.size() / 2];
  state.counters["triangles"] = double(doc->CurrentCount());
  state.SetLabel(std::to_string(canvas->GetClientSize().x) + "x" + std::to_string(canvas->GetClientSize().y) +
                 " client of a 1000x720 window");
}
BENCHMARK(BM_SetKeyToScreenGeneration12)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
