// Full paint of a 1920 x 1080 view (pattern drawing, conversion and blit to a window), drag moves
// on a small triangle lattice, and one page of the program's print preview rendered as the
// preview window renders it. Run under a display at least 1920 x 1080: scripts/bench gives one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/print.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench_wx.h"
#include "docview/screen.h"
#include "docview/view.h"
#include "kalmetra/grid.h"
#include "kalmetra/ui/core/mouse_edit.h"
#include "kalmetra/ui/kalmetra_app.h"
#include "kalmetra/ui/kalmetra_view.h"
#include "wxglue/startup.h"

using namespace kalmetra;

namespace {

void setMotif(CGrid& g) {
  paint::Bitmap m(60, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) m.setPixel(x, y, paint::rgb(std::uint8_t(x * 4), std::uint8_t(y * 4), 90));
  g.SetMotif(std::move(m));
  g.MarkDirty();
}

void drawInto(CGrid& g, paint::Bitmap& b, bool motifs) {
  b.fill(paint::kWhite);
  paint::DC dc(b);
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  g.SetDrawArea({0, 0, b.width(), b.height()});
  g.Draw(dc, motifs, g.Group());
}

// Not dirty: cells built, copies drawn, the buffer converted and blitted to a shown window.
void BM_FullPaint1920x1080(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1920, 1080));
  auto* win = new wxWindow(frame, wxID_ANY);
  frame->Show();
  wxYield();
  CGrid g;
  setMotif(g);
  paint::Bitmap buffer(1920, 1080);
  wxBitmap screen;            // the view's native copy of its buffer, as PaintCanvas keeps it
  drawInto(g, buffer, true);  // builds the copies once
  for (auto _ : state) {
    drawInto(g, buffer, true);
    wxClientDC dc(win);
    docview::blit(dc, buffer, screen);
  }
  frame->Destroy();
  wxYield();
}
BENCHMARK(BM_FullPaint1920x1080)->Unit(benchmark::kMillisecond);

// A 1920 x 1080 view painted through a real paint event of the layer's canvas (drawing, the rows it
// changed sent to the display, the window's damage copied there), against the drawing alone into a
// bitmap of the same size. `changed` shows and hides the motifs in turn, so that nearly every row
// differs from the picture on the screen; otherwise each paint draws the same picture again.
class GridView : public docview::PaintView {
 public:
  CGrid grid;
  bool motifs = true;
  void onDraw(paint::DC& dc) override {
    auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
    auto brush = dc.select(paint::Brush::solid(paint::kWhite));
    grid.SetDrawArea({0, 0, 1920, 1080});
    grid.Draw(dc, motifs, grid.Group());
  }
};

// Whether the window shows the picture, read back from the screen by another program.
bool screenShows(wxWindow* w, const paint::Bitmap& picture) {
  const wxRect r = w->GetScreenRect();
  const auto png =
      std::filesystem::temp_directory_path() / ("kalmetra_ui_bench_" + std::to_string(::getpid()) + ".png");
  const std::string crop =
      std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
  if (bench::runPumping("import -window root -crop " + crop + " +repage " + png.string()) != 0) return false;
  wxImage image(png.string(), wxBITMAP_TYPE_PNG);
  std::filesystem::remove(png);
  if (!image.IsOk() || image.GetWidth() != picture.width() || image.GetHeight() != picture.height()) return false;
  const unsigned char* p = image.GetData();
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x, p += 3) {
      const paint::Color c = picture.pixel(x, y);
      if (p[0] != paint::red(c) || p[1] != paint::green(c) || p[2] != paint::blue(c)) return false;
    }
  return true;
}

void windowPaint(benchmark::State& state, bool changed) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1920, 1080));
  GridView view;
  view.createCanvas(frame);
  docview::PaintCanvas* canvas = view.canvas();
  canvas->SetSize(1920, 1080);
  int paints = 0;
  canvas->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  frame->Show();
  setMotif(view.grid);
  if (!bench::pumpUntil(state, "the canvas never painted", [&] { return paints > 0 && canvas->IsShownOnScreen(); }))
    return;
  // the server copies only what the screen shows: a window partly off the screen costs it less
  if (!wxRect(wxGetDisplaySize()).Contains(canvas->GetScreenRect())) {
    state.SkipWithError("the screen does not show the whole window (1920 x 1200 wanted)");
    view.OnClose(false);
    frame->Destroy();
    wxYield();
    return;
  }
  CGrid ref;
  setMotif(ref);
  paint::Bitmap alone(1920, 1080);
  drawInto(ref, alone, true);
  auto sync = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_display_sync"));
  auto display = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  double refSeconds = 0;
  for (auto _ : state) {
    if (changed) view.motifs = !view.motifs;
    const int before = paints;
    const auto t0 = std::chrono::steady_clock::now();
    canvas->Refresh(false);
    canvas->Update();                      // the paint event, handled now
    if (sync && display) sync(display());  // and the display server done with it
    const auto t1 = std::chrono::steady_clock::now();
    drawInto(ref, alone, view.motifs);
    const auto t2 = std::chrono::steady_clock::now();
    if (paints == before) {
      state.SkipWithError("no paint event came");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    refSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  if (!screenShows(canvas, canvas->backBuffer())) state.SkipWithError("the screen does not show the picture");
  state.counters["ref_s"] = benchmark::Counter(refSeconds, benchmark::Counter::kAvgIterations);
  state.counters["rows_sent"] = canvas->rowsSentByLastPaint();
  state.SetLabel("vs the drawing alone into a bitmap");
  view.OnClose(false);  // the canvas goes with its frame
  frame->Destroy();
  wxYield();
}

void BM_WindowPaint1920x1080(benchmark::State& state) { windowPaint(state, false); }
BENCHMARK(BM_WindowPaint1920x1080)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowPaintChanged1920x1080(benchmark::State& state) { windowPaint(state, true); }
BENCHMARK(BM_WindowPaintChanged1920x1080)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 accepted free moves of a vertex of a small triangle lattice, each redrawn without motifs.
void BM_TriangleDrag100(benchmark::State& state) {
  CGrid g;
  setMotif(g);
  // "p2" (half turns on every edge): one of the groups that allow free move, so any triangle tiles
  LatticeSettings s = g.Lattice();
  s.type = kalmetra::kTriangle;
  s.group = s.appliedGroup = 19;
  s.edgeOps = {1, 1, 1, s.edgeOps[3]};
  s.cell = {{{10, 90}, {90, 90}, {50, 90 - 40 * std::sqrt(3.0)}, s.cell[3]}};
  g.ApplyLattice(s);
  paint::Bitmap buffer(1920, 1080);
  kalmetra::DragInput in;
  in.type = kalmetra::kTriangle;
  in.mode = 0;
  in.handle = 3;
  in.draw = {0, 0, 1920, 1080};
  for (int k = 0; k < 3; ++k) in.start[std::size_t(k)] = g.CellModel().pt[k];
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      in.m = {50.0 + (i % 10), 20.0 + (i % 7)};
      if (auto c = kalmetra::dragCell(in)) g.SetModelCell(*c, 3);
      drawInto(g, buffer, false);
    }
  }
  state.counters["per_move_ms"] =
      benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TriangleDrag100)->Unit(benchmark::kMillisecond);

// The program's preview of its one page (header, rules and the pattern with a motif) in the
// preview window at its opening zoom: what a person waits for after File > Preview.
void BM_PreviewPageRender(benchmark::State& state) {
  CKalmetraView* view = theApp().mainFrame()->m_pActiveView;
  if (!view) {
    state.SkipWithError("no document open");
    return;
  }
  setMotif(*view->m_pGrid);
  auto* preview = new wxPrintPreview(view->OnCreatePrintout(), view->OnCreatePrintout());
  auto* frame = new wxPreviewFrame(preview, theApp().mainFrame(), "preview", wxPoint(0, 0), wxSize(900, 1000));
  frame->Initialize();
  frame->Show();
  wxYield();
  for (auto _ : state) {
    // the first render builds the motif's copies, as the preview's first page does
    view->m_pGrid->MarkDirty();
    if (!preview->RenderPage(1)) state.SkipWithError("the page did not render");
  }
  frame->Destroy();
  wxYield();
}
BENCHMARK(BM_PreviewPageRender)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // the program itself with one new document, its settings kept away from the user's
  const auto home = std::filesystem::temp_directory_path() / ("kalmetra_ui_bench_" + std::to_string(::getpid()));
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  wxApp::SetInstance(new CKalmetraApp);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) return 1;
  if (!wxTheApp->CallOnInit()) return 1;
  for (int i = 0; i < 20; ++i) wxYield();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(home);
  // _Exit skips the toolkit's teardown, and with it the flush of a piped stdout (the benchmark list)
  std::fflush(nullptr);
  std::_Exit(0);
}
