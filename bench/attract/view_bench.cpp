// The view's frames under Xvfb on Mesa's software renderer, run by hand:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env LIBGL_ALWAYS_SOFTWARE=1 build/bench/vodizov_view_bench
// A full repaint of 1,000,000 points at 1280 x 1024 interleaved with a bare frame that draws the same
// arrays with glDrawArrays, a dragging frame (10000 points) and an 8-pass antialiased render.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <memory>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "attract/ui/attract_view.h"
#include "attract/ui/doc_access.h"

namespace {

using namespace attract;

class BenchDoc : public wxDocument, public ui::IAttractDocAccess {
 public:
  BenchDoc() : core_(host_, {}, std::make_unique<Rand15>(1)) {}
  CAttractDoc& Core() override { return core_; }
  void OnChangedViewList() override {}

 private:
  IAttractHost host_;
  CAttractDoc core_;
};

struct Setup {
  std::unique_ptr<BenchDoc> doc;
  wxFrame* frame = nullptr;
  ui::CAttractView* view = nullptr;
  wxGLCanvas* canvas() const { return static_cast<wxGLCanvas*>(view->Canvas()); }
};
Setup* g_setup = nullptr;
int g_paints = 0;

void Pump() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

void Repaint() {
  g_setup->view->Canvas()->Refresh(false);
  g_setup->view->Canvas()->Update();
}

void SetPoints(int n) {
  CAttractDoc& doc = g_setup->doc->Core();
  if (doc.Attractor()->m_nPoints != n) doc.SetPointsCount(n);
  g_setup->view->OnUpdate(nullptr, nullptr);
  Repaint();
  Pump();
}

// A full repaint of the view through a real paint event against a bare frame that draws the same
// arrays with glDrawArrays (same camera, clear, finish and buffer swap, its own context made
// current), the two alternating frame by frame.
void BM_RepaintAgainstBareDrawArrays1M(benchmark::State& state) {
  SetPoints(1000000);
  CAttractDoc& doc = g_setup->doc->Core();
  ui::PointArrays arrays;
  const int count = arrays.Update(doc, *doc.Attractor());
  wxGLContext context(g_setup->canvas());
  const wxSize s = g_setup->canvas()->GetClientSize() + wxSize(1, 1);
  const CAttractor& a = *doc.Attractor();
  auto bare = [&] {
    context.SetCurrent(*g_setup->canvas());
    glViewport(0, 0, s.x, s.y);
    glEnable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double t = 0.00001 * std::tan(a.m_fov * M_PI / 360.0), aspect = double(s.x) / s.y;
    glFrustum(-t * aspect, t * aspect, -t, t, 0.00001, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(a.m_tx, a.m_ty, -a.m_zoom);
    glRotated(a.m_pitch, 1, 0, 0);
    glRotated(a.m_yaw, 0, 1, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.Positions());
    glColorPointer(3, GL_FLOAT, 0, arrays.Colours());
    glDrawArrays(GL_POINTS, 0, count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
    g_setup->canvas()->SwapBuffers();
  };
  using Clock = std::chrono::steady_clock;
  double reference = 0;
  const int before = g_paints;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Repaint();
    const auto t1 = Clock::now();
    bare();
    const auto t2 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    reference += std::chrono::duration<double>(t2 - t1).count();
  }
  state.SetLabel("vs a bare glDrawArrays frame of the same arrays");
  state.counters["ref_s"] = benchmark::Counter(reference, benchmark::Counter::kAvgIterations);
  state.counters["points"] = count;
  state.counters["paints/iteration"] = double(g_paints - before) / double(state.iterations());
}
BENCHMARK(BM_RepaintAgainstBareDrawArrays1M)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

// A motion event while the left button is held (adaptive degradation on): the camera turns and
// the frame draws the first 10000 points.
void BM_DragFrame10k(benchmark::State& state) {
  SetPoints(1000000);
  wxWindow* canvas = g_setup->view->Canvas();
  const auto send = [canvas](wxEventType type, int x, int y) {
    wxMouseEvent e(type);
    e.SetPosition({x, y});
    e.SetEventObject(canvas);
    canvas->ProcessWindowEvent(e);
  };
  send(wxEVT_LEFT_DOWN, 600, 500);
  const int before = g_paints;
  int x = 600;
  for (auto _ : state) {
    x = x == 600 ? 601 : 600;
    send(wxEVT_MOTION, x, 500);
    canvas->Update();
  }
  state.counters["paints/iteration"] = double(g_paints - before) / double(state.iterations());
  send(wxEVT_LEFT_UP, x, 500);
  Pump();
}
BENCHMARK(BM_DragFrame10k)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_Antialiased8Pass1M(benchmark::State& state) {
  SetPoints(1000000);
  g_setup->doc->Core().SetAntialias(1);
  for (auto _ : state) g_setup->view->RenderAntialiased();
}
BENCHMARK(BM_Antialiased8Pass1M)->Unit(benchmark::kMillisecond)->MinTime(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  Setup setup;
  g_setup = &setup;
  setup.doc = std::make_unique<BenchDoc>();
  setup.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0));
  setup.view = new ui::CAttractView;
  setup.view->SetDocument(setup.doc.get());
  setup.view->CreateCanvas(setup.frame);
  setup.view->Canvas()->Bind(wxEVT_PAINT, [](wxPaintEvent& e) {
    ++g_paints;
    e.Skip();
  });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(setup.view->Canvas(), 1, wxEXPAND);
  setup.frame->SetSizer(sizer);
  setup.frame->SetClientSize(1280, 1024);
  setup.frame->Show();
  for (int i = 0; i < 50 && !setup.view->Canvas()->IsShownOnScreen(); ++i) {
    Pump();
    wxMilliSleep(10);
  }
  Pump();
  CAttractDoc& doc = setup.doc->Core();
  doc.NewCase('I');
  doc.Attractor()->m_yaw = 25;
  doc.Attractor()->m_pitch = 35;
  benchmark::RunSpecifiedBenchmarks();
  delete setup.view;
  setup.frame->Destroy();
  Pump();
  setup.doc.reset();
  wxEntryCleanup();
  benchmark::Shutdown();
  return 0;
}
