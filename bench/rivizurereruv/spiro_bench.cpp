// The computation with and without its progress/interrupt polling, and the small-arc style.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>

#include "forms/forms.h"
#include "paint/dc.h"
#include "rivizurereruv/compute.h"
#include "rivizurereruv/drawing.h"

using namespace rivizurereruv;

namespace {

// What the form does on every poll: read the clock, and pump when 30 ms have passed.
class ClockedProgress : public ComputeProgress {
 public:
  void poll(std::int64_t position) override {
    auto now = std::chrono::steady_clock::now();
    if (now - last_ >= std::chrono::milliseconds(30)) {
      last_ = now;
      benchmark::DoNotOptimize(position);
    }
  }
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

SpiroInputs big() {
  SpiroInputs in;
  in.segments = "3000";
  in.repetitions = "3000";
  in.angle = "91";
  return in;
}

void BM_ComputeBare(benchmark::State& st) {
  for (auto _ : st) {
    SpiroState s;
    ComputeProgress none;
    ActSpocitejBody(s, big(), none);
    benchmark::DoNotOptimize(s.Points.data());
  }
}
BENCHMARK(BM_ComputeBare)->Unit(benchmark::kMillisecond);

void BM_ComputeWithProgress(benchmark::State& st) {
  for (auto _ : st) {
    SpiroState s;
    ClockedProgress p;
    ActSpocitejBody(s, big(), p);
    benchmark::DoNotOptimize(s.Points.data());
  }
}
BENCHMARK(BM_ComputeWithProgress)->Unit(benchmark::kMillisecond);

// As the main form runs it: a real progress bar on a shown frame and the toolkit's event pump, both
// on the 30 ms clock (needs a display: run under xvfb-run).
using FormProgress = forms::ClockedProgress<ComputeProgress>;

void BM_ComputeWithFormPump(benchmark::State& st) {
  static bool started = [] {
    static int argc = 1;
    static char name[] = "rivizurereruv_bench";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }();
  if (!started) {
    st.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(300, 100));
  auto* bar = new forms::ProgressBar(frame, 8, 8, 145, 16);
  frame->Show();
  int pumps = 0;
  for (auto _ : st) {
    SpiroState s;
    FormProgress p(bar, std::chrono::milliseconds(30));
    ActSpocitejBody(s, big(), p);
    pumps = p.pumps();
    benchmark::DoNotOptimize(s.Points.data());
  }
  st.counters["pumps"] = pumps;
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_ComputeWithFormPump)->Unit(benchmark::kMillisecond);

void BM_SmallArcsWave(benchmark::State& st) {
  SpiroInputs in;
  in.segments = "500";
  in.repetitions = "50";
  in.angle = "91";
  SpiroState s;
  ComputeProgress none;
  ActSpocitejBody(s, in, none);
  paint::Bitmap bmp(1000, 1000);
  for (auto _ : st) {
    bmp.fill(paint::kWhite);
    paint::DC dc(bmp);
    PaintCanvas canvas(dc);
    s.StartIndex = 0;
    ActVykresli(s, canvas, {0, kVlnovka, false});
  }
  st.counters["arcs"] = 6262500;
}
BENCHMARK(BM_SmallArcsWave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
