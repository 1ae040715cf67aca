#pragma once
// Both vector files of one view, for the tests and the benchmarks: a tiling painted into a
// 1024 x 768 view (the page's 28000 units on its middle 768-pixel square) once with a PostScript
// export and once with an SVG picture export.
#include <string>

#include "drovani2/tiling_painter.h"

namespace drovani2::test {

inline void ExportBoth(CDrovani2Doc& doc, const std::string& ps, const std::string& svg) {
  for (bool vector : {true, false}) {
    if (vector) doc.RequestPostScriptExport(ps);
    else doc.RequestImageExport(svg);
    paint::Bitmap bmp(1024, 768);
    paint::DC dc(bmp);
    dc.setMapMode(paint::MapMode::Anisotropic);
    dc.setWindowExt(28000, 28000);
    dc.setViewportExt(768, 768);
    dc.setViewportOrg(128, 0);
    TilingPainter(doc).OnDraw(dc, paint::Rect{0, 0, 1024, 768});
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
