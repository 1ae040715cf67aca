/*
 * Builds the panel picture from a lattice's outline and letters, and draws it. panelPicture takes
 * the outline's truncated bounding box and scales it uniformly to fit 120 by 80. It centres that
 * box on (80, 230) and gives each letter a 20 by 16 box at the midpoint of its edge.
 * drawPanelPicture strokes the closed polygon and writes the letters over a transparent
 * background. A type without a row gives an empty picture, which draws nothing.
 */
#include "kalmetra/ui/core/panel_picture.h"

#include "kalmetra/ui/core/lattice_editing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalmetra {

PanelPicture panelPicture(LatticeType t, const Cell& w) {
  const LatticeEditing* e = latticeEditing(t);
  if (!e) return {};
  const std::vector<paint::PointD> poly = e->outline(w);
  double minXd = poly[0].x, maxXd = poly[0].x, minYd = poly[0].y, maxYd = poly[0].y;
  for (const auto& p : poly) {
    minXd = std::min(minXd, p.x), maxXd = std::max(maxXd, p.x);
    minYd = std::min(minYd, p.y), maxYd = std::max(maxYd, p.y);
  }
  const int minX = int(std::trunc(minXd)), maxX = int(std::trunc(maxXd));
  const int minY = int(std::trunc(minYd)), maxY = int(std::trunc(maxYd));
  // An outline spanning x 20..140 and y 10..60 gives sx 1 and sy 1.6, so s is 1 and its box centre
  // (80, 35) lands on (80, 230).
  const int cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  // A zero extent gives an infinite quotient, so the other direction alone scales.
  const double inf = std::numeric_limits<double>::infinity();
  const double sx = maxX > minX ? 120.0 / double(maxX - minX) : inf;
  const double sy = maxY > minY ? 80.0 / double(maxY - minY) : inf;
  double s = std::min(sx, sy);
  if (std::isinf(s)) s = 1;  // a single point: nothing to scale

  PanelPicture pic;
  for (const auto& p : poly)
    pic.outline.push_back({int(std::trunc((p.x - cx) * s + 80)), int(std::trunc((p.y - cy) * s + 230))});

  auto label = [&](std::string_view text, int i, int j) {
    const paint::Point a = pic.outline[std::size_t(i)], b = pic.outline[std::size_t(j)];
    // Integer halving truncates toward zero, so an odd span puts the midpoint a pixel nearer a.
    const paint::Point mid{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
    pic.labels.push_back({text, {mid.x - 10, mid.y - 8, mid.x + 10, mid.y + 8}});
  };
  for (const PictureLabel& l : e->labels) label(l.text, l.from, l.to);
  return pic;
}

void drawPanelPicture(paint::DC& dc, const PanelPicture& pic) {
  // An empty outline, from a type without a row, draws nothing.
  if (pic.outline.empty()) return;
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
  dc.moveTo(pic.outline[0].x, pic.outline[0].y);
  for (std::size_t i = 1; i < pic.outline.size(); ++i) dc.lineTo(pic.outline[i].x, pic.outline[i].y);
  // Closes the polygon back to its first vertex.
  dc.lineTo(pic.outline[0].x, pic.outline[0].y);
  const auto mode = dc.setBkMode(paint::BkMode::Transparent);
  for (const auto& l : pic.labels) dc.drawText(l.box, l.text, paint::kAlignCenter | paint::kSingleLine);
  // Restores the background mode the dc had.
  dc.setBkMode(mode);
}

}  // namespace kalmetra
