// The computation with and without its progress/interrupt polling, the small-arc style, the line drawing
// and rsvg-convert on the SVG export.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "paint/dc.h"
#include "rivizurereruv/compute.h"
#include "rivizurereruv/drawing.h"
#include "rivizurereruv/files.h"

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

// Drawing 9,000,001 points as the form does (580 x 600 picture), against a plain Bresenham loop over
// the same pixel end points: the floor of what any line drawer costs for these pixels.
const SpiroState& bigFigure() {
  static const SpiroState s = [] {
    SpiroState st;
    ComputeProgress none;
    ActSpocitejBody(st, big(), none);
    st.OuterWidth = 4;
    st.InnerWidth = 1;
    st.InnerColor = paint::kWhite;
    return st;
  }();
  return s;
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The figure drawn as the form draws it (a fresh white picture, the background fill, the outer
// line, the inner line when asked); returns the seconds it took.
double drawFigure(SpiroState& s, paint::Bitmap& bmp, int width, bool inner) {
  const auto t = Clock::now();
  bmp.fill(paint::kWhite);
  paint::DC dc(bmp);
  PaintCanvas canvas(dc);
  s.OuterWidth = width;
  s.StartIndex = 0;
  ActVykresli(s, canvas, {0, kUsecky, inner});
  benchmark::DoNotOptimize(bmp.rgbPixels().data());
  return since(t);
}

// The floor of any line drawer for these pixels: the same white picture, then a plain Bresenham
// loop over the same pixel end points (the end point of each line left out, as the device context
// does), writing straight into the rows.
double plainBresenham(const std::vector<paint::Point>& px, paint::Bitmap& bmp) {
  const auto t = Clock::now();
  bmp.fill(paint::kWhite);
  std::uint32_t* base = bmp.rgbRow(0);
  const int stride = bmp.width(), w = bmp.width(), h = bmp.height();
  for (std::size_t i = 1; i < px.size(); ++i) {
    int x = px[i - 1].x, y = px[i - 1].y;
    const int x1 = px[i].x, y1 = px[i].y;
    const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
    const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    int err = dx + dy;
    while (x != x1 || y != y1) {
      if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h)) base[y * stride + x] = 0;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
  benchmark::DoNotOptimize(bmp.rgbPixels().data());
  return since(t);
}

// 9,000,001 points at width 1, interleaved with the plain loop over the same pixels.
void BM_DrawLinesWidth1(benchmark::State& st) {
  SpiroState s = bigFigure();
  fitToPicture(s, 580, 600, 0);
  std::vector<paint::Point> px;
  px.reserve(s.Points.size());
  for (const TBod& p : s.Points) px.push_back(mapRoundThenOffset(p.X, p.Y, s.Scale, s.OffsetX, s.OffsetY));
  paint::Bitmap bmp(580, 600), ref(580, 600);
  double refSeconds = 0;
  for (auto _ : st) {
    st.SetIterationTime(drawFigure(s, bmp, 1, false));
    refSeconds += plainBresenham(px, ref);
  }
  st.counters["ref_s"] = benchmark::Counter(refSeconds, benchmark::Counter::kAvgIterations);
  st.counters["points"] = double(s.Points.size());
  st.SetLabel("vs a plain Bresenham loop over the same pixel end points");
}
BENCHMARK(BM_DrawLinesWidth1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The outer line 4 pixels wide with the one-pixel inner line on top, interleaved with the same
// figure drawn at width 1 alone.
void BM_DrawLinesWidth4InnerLine(benchmark::State& st) {
  SpiroState s = bigFigure(), thin = bigFigure();
  paint::Bitmap bmp(580, 600), ref(580, 600);
  double refSeconds = 0;
  for (auto _ : st) {
    st.SetIterationTime(drawFigure(s, bmp, 4, true));
    refSeconds += drawFigure(thin, ref, 1, false);
  }
  st.counters["ref_s"] = benchmark::Counter(refSeconds, benchmark::Counter::kAvgIterations);
  st.SetLabel("vs the same figure at width 1 without the inner line");
}
BENCHMARK(BM_DrawLinesWidth4InnerLine)->UseManualTime()->Unit(benchmark::kMillisecond);

// rsvg-convert drawing the SVG export of a 900,001-point figure at the file's own size (580 x 600),
// as a user opening the file waits for it. Each run is cut off after 120 s.
void BM_SvgExportRenderedByRsvg(benchmark::State& st) {
  SpiroState s;
  SpiroInputs in = big();
  in.repetitions = "300";
  ComputeProgress none;
  ActSpocitejBody(s, in, none);
  fitToPicture(s, 580, 600, 0);
  s.DrawingComplete = true;
  char dir[] = "/tmp/rivizurereruv_svg_XXXXXX";
  if (!mkdtemp(dir)) {
    st.SkipWithError("no temporary folder");
    return;
  }
  const std::string svg = std::string(dir) + "/figure.svg", png = std::string(dir) + "/figure.png";
  saveSvg(svg, s, 580, 600, "1", "1", false);
  const std::string command = "timeout 120 rsvg-convert -o " + png + " " + svg;
  for (auto _ : st) {
    const auto t = Clock::now();
    const int rc = std::system(command.c_str());
    st.SetIterationTime(since(t));
    if (rc != 0) {
      st.SkipWithError("rsvg-convert failed or took over 120 s");
      break;
    }
  }
  st.counters["points"] = double(s.Points.size());
  st.counters["file_MB"] = double(std::filesystem::file_size(svg)) / 1e6;
  std::filesystem::remove_all(dir);
  st.SetLabel("rsvg-convert at 580 x 600, one polyline per " + std::to_string(kSvgPolylinePoints) + " points");
}
BENCHMARK(BM_SvgExportRenderedByRsvg)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
