// An exported picture is the window's pattern carried on to every edge, at any size and for every
// lattice type: where the window's own drawing shows the pattern, the picture shows the same
// pixels, and no border pixel is left on the window's white by a motif without background.
#include <gtest/gtest.h>

#include <string>

#include "kalmetra/ui/core/lattice_change.h"
#include "kalmetra/ui/core/print_page.h"
#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/core/symmetry.h"

using namespace kalmetra;

namespace {

// The lattice a lattice button applies with its defaults, a two-colour motif that covers its copies.
void setUp(CGrid& g, const LatticeDefaults& d, Cell cell) {
  LatticeSettings s = g.Lattice();
  s.type = d.type;
  s.cell = cell;
  s.enableMask = d.enableMask;
  s.edgeOps = edgeOperations(d.type, d.enableMask);
  s.group = s.appliedGroup = d.group;
  s.dirty = true;
  g.ApplyLattice(s);
  paint::Bitmap motif(40, 40);
  motif.fill(paint::rgb(200, 0, 0));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 14 + y / 2; ++x) motif.setPixel(x, y, paint::rgb(0, 0, 180));
  g.SetMotif(std::move(motif));
  g.MarkDirty();
}

// The window's drawing: cells only where they lie inside its area.
paint::Bitmap windowDrawing(CGrid& g, int w, int h) {
  paint::Bitmap bmp(w, h);
  bmp.fill(paint::kWhite);
  paint::DC dc(bmp);
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  g.SetDrawArea({0, 0, w, h});
  g.Draw(dc, true, g.Group());
  return bmp;
}

// White pixels in the outermost rows and columns; with the lattice shown, but those of a vertex
// circle's white inside (within its 3-pixel radius of the black outline).
int whiteAtBorders(const paint::Bitmap& b, bool lattice = false) {
  const auto nearBlack = [&](int x, int y) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < b.width() && py < b.height() && b.pixel(px, py) == paint::kBlack) return true;
      }
    return false;
  };
  int n = 0;
  const auto look = [&](int x, int y) { n += b.pixel(x, y) == paint::kWhite && !(lattice && nearBlack(x, y)); };
  for (int x = 0; x < b.width(); ++x) look(x, 0), look(x, b.height() - 1);
  for (int y = 0; y < b.height(); ++y) look(0, y), look(b.width() - 1, y);
  return n;
}

TEST(Wallpaper, CoversEveryEdgeWithTheWindowsPatternForEveryLatticeAndSize) {
  const std::pair<int, int> sizes[] = {{1600, 1200}, {333, 251}, {97, 701}, {1, 1}};
  for (const LatticeKind& k : latticeKinds()) {
    const LatticeDefaults& d = latticeDefaults(k.type);
    for (const bool lattice : {false, true})
      for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(k.type) + " " + std::to_string(w) + "x" + std::to_string(h) +
                     (lattice ? " lattice" : ""));
        CGrid g;
        setUp(g, d, d.cell);
        g.SetShowLattice(lattice);
        const paint::Bitmap window = windowDrawing(g, w, h);
        const paint::Bitmap picture = drawWallpaper(g, w, h);
        ASSERT_EQ(picture.width(), w);
        ASSERT_EQ(picture.height(), h);
        EXPECT_EQ(whiteAtBorders(picture, lattice), 0);
        long same = 0, drawn = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (window.pixel(x, y) != paint::kWhite) {
              ++drawn;
              same += window.pixel(x, y) == picture.pixel(x, y);
            }
        EXPECT_EQ(same, drawn);
        // the model cell is where the window has it
        for (int j = 0; j < k.cellPoints; ++j) EXPECT_EQ(g.ModelCell()[std::size_t(j)], d.cell[std::size_t(j)]) << j;
      }
  }
}

TEST(Wallpaper, EveryGroupOfEveryPanelCoversTheEdges) {
  // each combination a panel can be ticked into, classified and applied as "Aktualizuj mřížku" does
  for (const LatticeKind& k : latticeKinds())
    for (const TickSet ticks : k.combinations) {
      CGrid g;
      setUp(g, latticeDefaults(k.type), latticeDefaults(k.type).cell);
      const Classification r = classify(k.type, ticks, 0, g.Group(), g.ModelCell(), g.ModelCell());
      g.SetGroup(r.group);
      const EditorState now{g.Lattice(), r.work, r.generators, 0, toolstate::kNewDocument};
      g.ApplyLattice(latticeChange(now, k.type, ticks, LatticeSource::Update).next.grid);
      g.SetModelCell(r.work, k.cellPoints);
      g.SetShowLattice(false);
      SCOPED_TRACE(std::string(groupName(g.AppliedGroup())) + " on " + std::to_string(k.type));
      const paint::Bitmap picture = drawWallpaper(g, 401, 257);
      EXPECT_EQ(whiteAtBorders(picture), 0);
    }
}

TEST(Wallpaper, CellsMoreThanOneBuildHoldsAreDrawnInTilesOfTheSamePattern) {
  // a cell of 5 x 5 pixels: about 77000 cells in 1600 x 1200, past one build's 60000
  const LatticeDefaults& d = latticeDefaults(kQuad);
  CGrid g;
  setUp(g, d, {{{300, 300}, {305, 300}, {300, 305}, {305, 305}}});
  const paint::Bitmap picture = drawWallpaper(g, 1600, 1200);
  // a p1 pattern of 5-pixel cells repeats every 5 pixels, from edge to edge and across the tiles'
  // seams; the window's drawing stops where its build does
  long differ = 0, ink = 0;
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x) {
      ink += picture.pixel(x, y) != paint::kWhite;
      if (x + 5 < 1600 && y + 5 < 1200) differ += picture.pixel(x, y) != picture.pixel(x + 5, y + 5);
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ink, 1600 * 1200 / 4);
  const paint::Bitmap window = windowDrawing(g, 1600, 1200);
  long windowInk = 0;
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x) windowInk += window.pixel(x, y) != paint::kWhite;
  EXPECT_LT(windowInk, ink * 9 / 10);
}

}  // namespace
