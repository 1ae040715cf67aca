// Hot paths of the pattern engine: rebuilding the copies and repainting a full-screen pattern.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kalmetra/grid.h"

using namespace kalmetra;

namespace {

// Pixels where (x / 8 + y / 8) % 3 is 0 are white, which gives diagonal bands of 8 x 8 blocks; at
// (0, 0) the sum is 0, so the pixel is white, while at (8, 0) it is 1, so the pixel is coloured.
paint::Bitmap Motif(int w, int h) {
  paint::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, ((x / 8 + y / 8) % 3 == 0) ? 0xffffffu : paint::rgb(std::uint8_t(x), std::uint8_t(y), 90));
  return b;
}

void BM_BuildVariantsP6m(benchmark::State& state) {
  CMotifBitmap m;
  m.SetMotif(Motif(800, 600));
  // A and B are 300 apart, and C lies 150 from A at -60 degrees, about (175, 270.1); the fourth
  // point B + C - A, about (475, 270.1), closes the parallelogram.
  const paint::PointD A{100, 400}, B{400, 400};
  const paint::PointD C{A.x + 150 * std::cos(-(3.14159265358979323846 / 3)),
                        A.y + 150 * std::sin(-(3.14159265358979323846 / 3))};
  const paint::PointD ref[4] = {A, B, C, {B.x + C.x - A.x, B.y + C.y - A.y}};
  for (auto _ : state) {
    m.BuildVariants(A, B, C, 17, 4, 4, 4, ref, true);
    // Reading a built copy keeps the rebuild from being optimised away.
    benchmark::DoNotOptimize(m.m_hCopies[11].width());
  }
}

struct Screen {
  CGrid grid;
  paint::Bitmap target{1920, 1080};
  // The constructor applies the lattice, sets the motif and draws once, so that the timed draws
  // that follow find the grid clean and never rebuild the copies.
  Screen() {
    grid.SetDrawArea({0, 0, 1920, 1080});
    grid.ApplyLattice({.type = kQuad,
                       .cell = {{{900, 500}, {923, 500}, {900, 523}, {923, 523}}},
                       .edgeOps = {5, 5, 5, 5},
                       .group = 6});
    grid.SetMotif(Motif(64, 64));
    grid.MarkDirty();
    paint::DC dc(target);
    grid.Draw(dc, true, 6);  // builds the copies once; later paints are not dirty
  }
};

// Draws the motifs at group 6 on every iteration; the cells counter records how many cells the
// lattice has active afterwards.
void BM_DrawPmmScreen(benchmark::State& state) {
  Screen s;
  paint::DC dc(s.target);
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  for (auto _ : state) {
    s.grid.Draw(dc, true, 6);
    benchmark::ClobberMemory();
  }
  state.counters["cells"] = double(s.grid.Cells().activeCount());
}

// This is the same screen with the motifs turned off, so the gap between this benchmark and the
// previous one is the cost of drawing the copies.
void BM_DrawLatticeOnly(benchmark::State& state) {
  Screen s;
  paint::DC dc(s.target);
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  for (auto _ : state) {
    s.grid.Draw(dc, false, 6);
    benchmark::ClobberMemory();
  }
}

// A new document's lattice (the default cell, outlines only) over a full-screen window, built and
// drawn as on every repaint during a drag; and the three builders alone over the same window.
void BM_DrawDefaultCellWindow(benchmark::State& state) {
  // No lattice or motif is applied here, so the grid keeps its default settings.
  CGrid grid;
  grid.SetDrawArea({0, 0, 1920, 1080});
  paint::Bitmap target(1920, 1080);
  paint::DC dc(target);
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  for (auto _ : state) {
    grid.Draw(dc, false, 1);
    benchmark::ClobberMemory();
  }
  state.counters["cells"] = double(grid.Cells().activeCount());
}

void BM_BuildWindow(benchmark::State& state) {
  CGrid grid;
  grid.SetDrawArea({0, 0, 1920, 1080});
  const int lattice = int(state.range(0));
  // The benchmark starts from the grid's current settings, so any field it does not set keeps its
  // default; the quad case changes only the type.
  LatticeSettings s = grid.Lattice();
  s.type = LatticeType(lattice);
  if (lattice == kalmetra::kTriangle) {
    // an equilateral triangle, mirrors on every edge
    const double h = 40 * std::sqrt(3.0);
    // With side 80, the height 40√3 is about 69.3, which puts the apex at roughly (940, 430.7);
    // the fourth point stays as it was.
    s.cell = {{{900, 500}, {980, 500}, {940, 500 - h}, s.cell[3]}};
    s.edgeOps = {4, 4, 4, 4};
  } else if (lattice == kalmetra::kHexagon) {
    s.cell = {{{870, 510}, {900, 490}, {960, 490}, {990, 540}}};
  }
  grid.ApplyLattice(s);
  const int group = lattice == kalmetra::kTriangle ? 14 : lattice == kalmetra::kHexagon ? 23 : 1;
  for (auto _ : state) {
    // Only BuildCells is timed here; nothing is drawn.
    grid.BuildCells(group);
    benchmark::ClobberMemory();
  }
  state.counters["cells"] = double(grid.Cells().activeCount());
}

}  // namespace

BENCHMARK(BM_DrawDefaultCellWindow)->Unit(benchmark::kMillisecond);
// The benchmark runs once for each lattice type, passed in through state.range(0).
BENCHMARK(BM_BuildWindow)
    ->Arg(kalmetra::kTriangle)
    ->Arg(kalmetra::kQuad)
    ->Arg(kalmetra::kHexagon)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildVariantsP6m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPmmScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLatticeOnly)->Unit(benchmark::kMillisecond);
// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
