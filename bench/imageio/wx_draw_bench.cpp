// Cost of showing a 1920 x 1080 paint bitmap through wxWidgets (RGB wxImage -> wxBitmap ->
// DrawBitmap, no alpha), the path every view's repaint takes. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/rawbmp.h>

#include "wxglue/bitmap_window.h"
#include "wxglue/image.h"
#include "wxglue/startup.h"

namespace {

// Each pixel takes its channels from the low bytes of x, y and x ^ y, so the pattern repeats every
// 256 pixels; at x = 300 the cast gives red 44.
paint::Bitmap picture() {
  paint::Bitmap b(1920, 1080);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      b.rgbRow(y)[x] = paint::rgb(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y));
  return b;
}

void BM_ToWxImage(benchmark::State& state) {
  const paint::Bitmap b = picture();
  wxImage image;
  for (auto _ : state) {
    // The same wxImage is passed on every iteration, so the loop times converting into an image
    // that already exists, not creating one.
    wxglue::toWxImage(b, image);
    benchmark::DoNotOptimize(image.GetData());
  }
}
BENCHMARK(BM_ToWxImage)->Unit(benchmark::kMillisecond);

void BM_ImageToBitmap(benchmark::State& state) {
  // The image is built once before the loop, so only the wxImage to wxBitmap constructor is timed.
  wxImage image = wxglue::toWxImage(picture());
  for (auto _ : state) {
    wxBitmap bmp(image);
    benchmark::DoNotOptimize(bmp.IsOk());
  }
}
BENCHMARK(BM_ImageToBitmap)->Unit(benchmark::kMillisecond);

// The whole repaint path onto a shown window.
void BM_DrawOnWindow(benchmark::State& state) {
  // The frame owns the view as its child; Destroy at the end removes both, and the wxYield after
  // it lets the deferred deletion run before the next benchmark starts.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0));
  auto* view = new wxglue::BitmapWindow(frame);
  frame->SetClientSize(1920, 1080);
  frame->Show();
  // Lets the pending show and size events run, so the window is mapped before timing begins.
  wxYield();
  const paint::Bitmap b = picture();
  for (auto _ : state) {
    // A new client DC is made on every iteration, so its setup is part of the measured cost.
    wxClientDC dc(view);
    wxglue::drawBitmap(dc, b);
  }
  frame->Destroy();
  wxYield();
}
BENCHMARK(BM_DrawOnWindow)->Unit(benchmark::kMillisecond);

// A real repaint through the paint event (what a view costs per frame).
void BM_RepaintWindow(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0));
  auto* view = new wxglue::BitmapWindow(frame);
  frame->SetClientSize(1920, 1080);
  frame->Show();
  view->setBitmap(picture());
  wxYield();
  // The number of paints counted during the loop confirms that each Refresh(false) and Update pair
  // really ran the paint handler, rather than being merged into fewer paints.
  const int before = view->paintCount();
  for (auto _ : state) {
    view->Refresh(false);
    view->Update();
  }
  state.counters["paints"] = view->paintCount() - before;
  frame->Destroy();
  wxYield();
}
BENCHMARK(BM_RepaintWindow)->Unit(benchmark::kMillisecond);

// Alternative: write the pixels straight into a native bitmap and draw that.
void BM_DrawNativeOnWindow(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0));
  auto* view = new wxglue::BitmapWindow(frame);
  frame->SetClientSize(1920, 1080);
  frame->Show();
  wxYield();
  const paint::Bitmap b = picture();
  // The native 24-bit bitmap is allocated once; the loop times only writing its pixels and drawing
  // it.
  wxBitmap bmp(1920, 1080, 24);
  for (auto _ : state) {
    {
      wxNativePixelData data(bmp);
      wxNativePixelData::Iterator p(data);
      for (int y = 0; y < 1080; ++y) {
        // Rows are stepped from the saved row start with OffsetY, not by running on from the last
        // pixel, because a native row may be wider than 1920 pixels.
        wxNativePixelData::Iterator row = p;
        const std::uint32_t* src = b.rgbRow(y);
        for (int x = 0; x < 1920; ++x, ++p) {
          p.Red() = paint::red(src[x]);
          p.Green() = paint::green(src[x]);
          p.Blue() = paint::blue(src[x]);
        }
        p = row;
        p.OffsetY(data, 1);
      }
    }
    wxClientDC dc(view);
    dc.DrawBitmap(bmp, 0, 0, false);
  }
  frame->Destroy();
  wxYield();
}
BENCHMARK(BM_DrawNativeOnWindow)->Unit(benchmark::kMillisecond);

}  // namespace

// Initialize removes the benchmark's own flags from argc and argv first, so wxEntryStart sees only
// the rest; wxEntryStart sets the toolkit up without running a main loop.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxglue::startUp();
  benchmark::RunSpecifiedBenchmarks();
  wxEntryCleanup();
  return 0;
}
