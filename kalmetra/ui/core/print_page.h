#pragma once
// The printed page and the other off-screen pictures of a pattern. Toolkit-free, so that the
// command line prints without a display.
#include "kalmetra/grid.h"
#include "paint/dc.h"

namespace kalmetra {

// Said when a cell is too large for its motif copies: the pattern shows no motif.
inline constexpr const char* kTooLargeMessage = "Buňka je příliš velká, motiv v ní nelze vykreslit.";

// Draws the pattern without lattice around P0 at `centre` of an off-screen picture, then puts the
// model cell and the flags back.
struct OffscreenPattern {
  CGrid& g;
  Cell saved;
  bool lattice;
  OffscreenPattern(CGrid& grid, paint::Rect area, paint::PointD centre);
  ~OffscreenPattern();
  OffscreenPattern(const OffscreenPattern&) = delete;
  OffscreenPattern& operator=(const OffscreenPattern&) = delete;
};

// The pattern as a wallpaper of width x height pixels: the window's drawing with its drawing area
// there (the same cells, copies, colours and lattice lines, on the window's white), carried on to
// every edge. Leaves the model cell as it was and the grid's cells built for the picture.
paint::Bitmap drawWallpaper(CGrid& grid, int width, int height);

// One page: the header, two rules and the picture, all laid out in one logical space 700 units
// wide (one unit is page width / 700 device pixels), whatever the printer's resolution. The grid's
// cells are left built for the page. Without a font for the header, the page is drawn without it and
// then a figures::Error says so.
void drawPrintPage(CGrid& grid, paint::DC& dc, paint::Rect page);

}  // namespace kalmetra
