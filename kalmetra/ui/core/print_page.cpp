#include "kalmetra/ui/core/print_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "errors/error.h"

namespace kalmetra {

OffscreenPattern::OffscreenPattern(CGrid& grid, paint::Rect area, paint::PointD centre)
    : g(grid), saved(grid.ModelCell()), lattice(grid.ShowLattice()) {
  g.SetDrawArea(area);
  Cell moved = saved;
  for (auto& q : moved) q = {q.x - saved[0].x + centre.x, q.y - saved[0].y + centre.y};
  g.SetModelCell(moved);
  g.SetShowLattice(false);
  g.MarkDirty();
}

OffscreenPattern::~OffscreenPattern() {
  g.SetModelCell(saved);
  g.SetShowLattice(lattice);
  g.MarkDirty();
}

namespace {

// A cell touching the picture lies wholly inside the picture grown by this: the widest reach of
// any cell's outline or motif area, both within twice the model's points' spread.
int cellReach(const Cell& c) {
  const paint::PointD pts[] = {c[0], c[1], c[2], c[3], c[1] + c[2] - c[0], c[3] + c[0] - c[1], c[0] + c[3] - c[2]};
  double reach = 0;
  for (const auto& p : pts)
    for (const auto& q : pts) reach = std::max(reach, std::hypot(p.x - q.x, p.y - q.y));
  return int(std::ceil(std::min(2 * reach, 1e6))) + 2;
}

// Two shortest independent translations of the pattern among the built cells: the offsets of the
// cells that show the model's copy at the model's shape. False when the cells show fewer.
bool translations(const CGrid& grid, paint::PointD& t1, paint::PointD& t2, int& variants) {
  const CGridCell& model = grid.CellModel();
  const LatticeKind* kind = latticeKind(grid.Type());
  const int points = kind ? kind->cellPoints : 4;
  std::vector<paint::PointD> found;
  std::vector<int> seen;
  grid.Cells().forEachActive([&](const CGridCell* c) {
    if (std::find(seen.begin(), seen.end(), c->variant) == seen.end()) seen.push_back(c->variant);
    if (c == &model || c->variant != model.variant) return;
    for (int k = 1; k < points; ++k) {
      const paint::PointD d = (c->pt[k] - c->pt[0]) - (model.pt[k] - model.pt[0]);
      if (std::fabs(d.x) > 1e-6 || std::fabs(d.y) > 1e-6) return;
    }
    found.push_back(c->pt[0] - model.pt[0]);
  });
  variants = int(seen.size());
  const auto length = [](paint::PointD v) { return std::hypot(v.x, v.y); };
  std::sort(found.begin(), found.end(), [&](auto a, auto b) { return length(a) < length(b); });
  if (found.empty()) return false;
  t1 = found.front();
  for (const auto& t : found)
    if (std::fabs(t1.x * t.y - t1.y * t.x) > 1e-3 * length(t1) * length(t)) {
      t2 = t;
      return true;
    }
  return false;
}

paint::Rect grown(paint::Rect r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

}  // namespace

paint::Bitmap drawWallpaper(CGrid& grid, int width, int height) {
  paint::Bitmap bmp(width, height);
  bmp.fill(paint::kWhite);  // the window's background
  paint::DC dc(bmp);
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  const paint::Rect whole{0, 0, width, height};
  // Last, the window's own drawing on top, in its order: neighbouring copies overlap by a pixel,
  // and where the window has drawn, the picture is the window's.
  const auto window = [&] {
    grid.SetDrawArea(whole);
    grid.Draw(dc, true, grid.Group());
    return bmp;
  };
  const int reach = cellReach(grid.ModelCell());
  // Every cell that reaches into the picture: the fill builds only cells wholly inside its area.
  grid.SetDrawArea(grown(whole, reach));
  grid.Draw(dc, true, grid.Group());
  if (grid.Cells().activeCount() < CGrid::kMaxCells) return window();
  // More cells than one build may hold: the picture in tiles, each built around the model moved by
  // whole translations of the pattern, so that every tile shows the same pattern. Overlapping
  // tiles draw the same cells again.
  paint::PointD t1, t2;
  int variants = 0;
  if (!translations(grid, t1, t2, variants)) return window();
  const Cell model = grid.ModelCell();
  const double det = t1.x * t2.y - t1.y * t2.x;
  const auto drawTile = [&](const auto& self, paint::Rect tile) -> void {
    // the whole translation that brings P0 nearest the tile's centre
    const double dx = (tile.left + tile.right) / 2.0 - model[0].x, dy = (tile.top + tile.bottom) / 2.0 - model[0].y;
    const double n1 = std::round((dx * t2.y - dy * t2.x) / det), n2 = std::round((t1.x * dy - t1.y * dx) / det);
    const paint::PointD shift{n1 * t1.x + n2 * t2.x, n1 * t1.y + n2 * t2.y};
    Cell moved = model;
    for (auto& q : moved) q = q + shift;
    grid.SetModelCell(moved);
    const paint::Rect area = grown(tile, reach);
    grid.SetDrawArea(
        {std::min(area.left, int(std::floor(moved[0].x)) - 1), std::min(area.top, int(std::floor(moved[0].y)) - 1),
         std::max(area.right, int(std::ceil(moved[0].x)) + 1), std::max(area.bottom, int(std::ceil(moved[0].y)) + 1)});
    grid.BuildCells(grid.Group());
    if (grid.Cells().activeCount() >= CGrid::kMaxCells && tile.width() > 16 && tile.height() > 16) {
      const int mx = (tile.left + tile.right) / 2, my = (tile.top + tile.bottom) / 2;
      for (const paint::Rect part :
           {paint::Rect{tile.left, tile.top, mx, my}, paint::Rect{mx, tile.top, tile.right, my},
            paint::Rect{tile.left, my, mx, tile.bottom}, paint::Rect{mx, my, tile.right, tile.bottom}})
        self(self, part);
      return;
    }
    grid.Draw(dc, true, grid.Group());
  };
  // as many cells to a tile as half a build holds
  const double density = variants / std::fabs(det);
  const int side = std::max(16, int(std::sqrt(CGrid::kMaxCells / 2.0 / density)) - 2 * reach);
  for (int top = 0; top < height; top += side)
    for (int left = 0; left < width; left += side)
      drawTile(drawTile, {left, top, std::min(width, left + side), std::min(height, top + side)});
  grid.SetModelCell(model);
  return window();
}

void drawPrintPage(CGrid& grid, paint::DC& dc, paint::Rect page) {
  const double k = double(page.width()) / 700.0;
  const auto px = [k](double units) { return int(std::lround(units * k)); };
  paint::Font font{"DejaVu Sans", std::max(8, px(12))};
  auto sel = dc.select(font);
  const std::string header = "Vzorek vygenerovaný programem Kalmetra";
  dc.setBkMode(paint::BkMode::Transparent);
  std::string noFont;  // the face of a heading that has no font: said once the page is drawn
  try {
    dc.drawText({page.left, page.top + px(20), page.right, page.top + px(40)}, header,
                paint::kAlignCenter | paint::kSingleLine);
  } catch (const paint::NoFontError& e) {
    noFont = e.face();
  }
  const int thick = std::max(1, px(1.0));
  dc.fillRect({page.left, px(46), page.right, px(46) + thick}, paint::Brush::solid(paint::kBlack));
  dc.fillRect({page.left, px(48), page.right, px(48) + thick}, paint::Brush::solid(paint::kBlack));
  const int top = 60;
  const int hp = std::max(1, int(std::trunc(double(page.height()) / k)) - top - 20);
  paint::Bitmap pic(600, hp);
  pic.fill(paint::kWhite);
  {
    OffscreenPattern off(grid, {0, 0, 600, hp}, {300, hp * 0.5});
    paint::DC pdc(pic);
    auto pen = pdc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
    auto brush = pdc.select(paint::Brush::solid(paint::kWhite));
    grid.Draw(pdc, true, grid.Group());
  }
  dc.stretchBlt(px(50), px(top), px(600), px(hp), pic, 0, 0, 600, hp, paint::Rop::SrcCopy);
  if (!noFont.empty())
    throw figures::Error("no font for the page's heading", {},
                         "V systému není žádné písmo pro záhlaví stránky („" + noFont + "“).");
}

}  // namespace kalmetra
