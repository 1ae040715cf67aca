#pragma once
// A tiling painted as a view shows it, and both vector files of one view, for the tests and the
// benchmarks: a 1024 x 768 view painted once with a PostScript export and once with an SVG picture
// export.
#include <string>

#include "drovani2/tiling_painter.h"

namespace drovani2::test {

// Paints the document's page into bmp as a view at zoom 1 shows it: the page's 28000 units on the
// bitmap's middle square, as high as the bitmap (which is wider than high).
inline void PaintFitted(CDrovani2Doc& doc, paint::Bitmap& bmp) {
  const int w = bmp.width(), h = bmp.height();
  paint::DC dc(bmp);
  dc.setMapMode(paint::MapMode::Anisotropic);
  dc.setWindowExt(28000, 28000);
  dc.setViewportExt(h, h);
  dc.setViewportOrg((w - h) / 2, 0);
  TilingPainter(doc).OnDraw(dc, paint::Rect{0, 0, w, h});
}

inline void ExportBoth(CDrovani2Doc& doc, const std::string& ps, const std::string& svg) {
  for (bool vector : {true, false}) {
    if (vector) doc.RequestPostScriptExport(ps);
    else doc.RequestImageExport(svg);
    paint::Bitmap bmp(1024, 768);
    PaintFitted(doc, bmp);
  }
}

// The sun deflated g times.
inline TriangleList SunTiling(int g) {
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Sun);
  TriangleList list = doc.Current(), next;
  for (int i = 0; i < g; ++i) DeflateAll(list, next), list.swap(next);
  return list;
}

}  // namespace drovani2::test
