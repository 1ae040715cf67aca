// What the user waits for in the main form: the half-circles file (7070 segments, 7 repetitions,
// angle 3, step 8 reversed) computed and drawn by "Vykreslit" in each line style, on the shown form,
// with its progress bar and event pump. Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "forms/forms.h"
#include "rivizurereruv/ui/frm_hlavni.h"

namespace {

using namespace rivizurereruv;

TFrmHlavni* form() {
  static TFrmHlavni* f = [] {
    auto* frm = new TFrmHlavni;
    frm->Show();
    for (int i = 0; i < 20; ++i) wxYield();
    return frm;
  }();
  return f;
}

void BM_HalfCirclesFileVykreslit(benchmark::State& state) {
  TFrmHlavni* f = form();
  f->EdtSegment->SetText("7070");
  f->EdtOpak->SetText("7");
  f->EdtUhel->SetText("3");
  f->EdtOpacKrok->SetText("8");
  f->EdtZoom->SetText("0");
  f->CBCara->Choose(int(state.range(0)));
  for (auto _ : state) {
    f->ActKresli.Execute();
    if (!f->State.DrawingComplete) state.SkipWithError("the drawing did not complete");
  }
  state.counters["picture_px"] = double(f->Image1->Picture().width()) * f->Image1->Picture().height();
  state.SetLabel(kLineStyleNames[state.range(0)]);
}
BENCHMARK(BM_HalfCirclesFileVykreslit)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) return 1;
  forms::initLocale();
  if (!wxTheApp->CallOnInit()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // _Exit skips the toolkit's teardown, and with it the flush of a piped stdout (the benchmark list)
  std::fflush(nullptr);
  std::_Exit(0);
}
