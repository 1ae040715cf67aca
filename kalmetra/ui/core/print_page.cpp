#include "kalmetra/ui/core/print_page.h"

#include <algorithm>
#include <cmath>
#include <string>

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
