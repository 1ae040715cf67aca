// Culling: the paint skips the triangles wholly outside the window and its margin, and draws
// exactly what the per-triangle rule on device corners drew, at every zoom and scroll position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "drovani2/tiling_painter.h"
#include "task_queue.h"
#include "testing/files.h"

namespace drovani2 {
namespace {

using figures::test::TempDir;

// The rule the paint used before it culled on page units, kept here as the reference: every
// corner truncated and mapped to the device, and the triangle kept unless its device extent lies
// wholly outside the client area grown by 100 pixels.
bool KeptByDeviceCorners(const paint::DC& dc, const paint::Rect& client, const CTriangle& t) {
  auto dev = [&](const CVertex& v) { return dc.lpToDp({int(v.x), int(v.y)}); };
  const paint::Point a = dev(t.m_A), b = dev(t.m_B), c = dev(t.m_C);
  const paint::Rect cull{client.left - 100, client.top - 100, client.right + 100, client.bottom + 100};
  const int minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
  const int minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
  return !(maxX < cull.left || minX >= cull.right || maxY < cull.top || minY >= cull.bottom);
}

constexpr int kWidth = 640, kHeight = 512;
constexpr int kPage = 28000;

// The zoom view's mapping: the page fitted to the height and centred, or zoomed by `zoom` with
// the page point `centre` in the middle of the window. A mirrored axis has a negative extent.
struct View {
  const char* name;
  double zoom;
  CVertex centre;
  bool mirrorX = false, mirrorY = false;
};

void Map(paint::DC& dc, const View& v) {
  const int total = int(kHeight * v.zoom);
  dc.setMapMode(paint::MapMode::Anisotropic);
  dc.setWindowExt(v.mirrorX ? -kPage : kPage, v.mirrorY ? -kPage : kPage);
  dc.setViewportExt(total, total);
  if (v.zoom == 1.0 && !v.mirrorX && !v.mirrorY) {
    dc.setViewportOrg((kWidth - kHeight) / 2, 0);
    return;
  }
  const double k = double(total) / kPage;
  const double ox = v.mirrorX ? kWidth / 2 + v.centre.x * k : kWidth / 2 - v.centre.x * k;
  const double oy = v.mirrorY ? kHeight / 2 + v.centre.y * k : kHeight / 2 - v.centre.y * k;
  dc.setViewportOrg(int(ox), int(oy));
}

struct Painted {
  paint::Bitmap bitmap{kWidth, kHeight};
  std::vector<std::string> postScript;
};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Paints the document's current list into the view (with the PostScript export when psPath is
// given), the client area being the whole bitmap or `client`.
Painted Paint(CDrovani2Doc& doc, const View& v, const std::string& psPath,
              paint::Rect client = paint::Rect{0, 0, kWidth, kHeight}) {
  Painted out;
  out.bitmap.fill(paint::kWhite);
  paint::DC dc(out.bitmap);
  Map(dc, v);
  if (!psPath.empty()) doc.RequestPostScriptExport(psPath);
  TilingPainter(doc).OnDraw(dc, client);
  if (!psPath.empty()) out.postScript = Lines(psPath);
  return out;
}

// The reference picture: only the triangles the old rule keeps, painted with a client area so
// large that nothing of them is culled. The stripe pens take their width from the first
// triangle, so the reference's stripe width is set to give the same pens.
Painted PaintReference(const CDrovani2Doc& doc, const View& v, const std::string& psPath, int* kept) {
  paint::Bitmap probe(kWidth, kHeight);
  paint::DC dc(probe);
  Map(dc, v);
  const paint::Rect client{0, 0, kWidth, kHeight};
  TriangleList shown;
  for (const CTriangle& t : doc.Current())
    if (KeptByDeviceCorners(dc, client, t)) shown.push_back(t);
  *kept = int(shown.size());
  DocumentSettings settings = doc;
  if (!shown.empty() && !doc.Current().empty()) {
    const int pen = TilingPainter::StripePenWidth(doc.Current().front(), doc.m_dStripeWidth);
    const CTriangle& f = shown.front();
    settings.m_dStripeWidth = (pen + 0.5) * 150 / std::hypot(f.m_A.x - f.m_B.x, f.m_A.y - f.m_B.y);
    EXPECT_EQ(TilingPainter::StripePenWidth(f, settings.m_dStripeWidth), pen);
  }
  CDrovani2Doc reference(nullptr);
  reference.ApplyLoaded(settings, 0, std::move(shown));
  return Paint(reference, v, psPath, paint::Rect{-1000000000, -1000000000, 1000000000, 1000000000});
}

// Pixels that differ, with the first one named.
std::string Differences(const paint::Bitmap& got, const paint::Bitmap& want) {
  int n = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (got.pixel(x, y) != want.pixel(x, y)) {
        if (n++ == 0) first = " first at " + std::to_string(x) + "," + std::to_string(y);
      }
  return n == 0 ? std::string() : std::to_string(n) + " pixels differ," + first;
}

TriangleList Deflated(Prototile tile, int generations) {
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(tile);
  TriangleList list = doc.Current(), next;
  for (int g = 0; g < generations; ++g) {
    DeflateAll(list, next);
    list.swap(next);
  }
  return list;
}

// The display switches of a paint: P2 lines; P3 with fills, middle lines and all four Conway
// stripes (pixel-snapped split points, wide pens); P1 with fills.
void Style(CDrovani2Doc& doc, int style) {
  doc.m_nSet = style == 0 ? 2 : style == 1 ? 3 : 1;
  doc.m_bFill = style != 0;
  doc.m_bMiddleLines = style == 1;
  doc.m_bRedConwayP2 = doc.m_bGreenConwayP2 = doc.m_bRedConwayP3 = doc.m_bGreenConwayP3 = style == 1;
  doc.m_dStripeWidth = style == 1 ? 3.0 : 1.0;
}

TEST(Culling, EveryZoomAndScrollDrawsWhatThePerTriangleRuleDrew) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Sun);
  doc.ApplyLoaded(doc, 0, Deflated(Prototile::Sun, 8));
  const TriangleList& list = doc.Current();
  // The sun's rightmost corner, on its rim.
  CVertex rim = list.front().m_A;
  for (const CTriangle& t : list)
    for (const CVertex& p : {t.m_A, t.m_B, t.m_C})
      if (p.x > rim.x) rim = p;
  const CVertex middle(kPage / 2 + 37, kPage / 2 - 211);
  const CVertex inside(12345.6, 9876.5);
  const View views[] = {
      {"fitted", 1, middle},
      {"zoom 10 near the middle", 10, middle},
      {"zoom 10 on the rim", 10, rim},
      {"zoom 10 on the page's empty corner", 10, CVertex(300, 300)},
      {"zoom 1000 near the middle", 1000, middle},
      {"zoom 1000 on the rim", 1000, CVertex(rim.x - 3, rim.y + 2)},
      {"zoom 3000 inside a tile", 3000, inside},
      {"zoom 3000 on the rim", 3000, rim},
      {"zoom 10 mirrored across", 10, inside, true, false},
      {"zoom 1000 mirrored both ways", 1000, middle, true, true},
      {"fitted and upside down", 1, middle, false, true},
  };
  for (int style = 0; style < 3; ++style) {
    Style(doc, style);
    for (const View& v : views) {
      SCOPED_TRACE(std::string(v.name) + ", style " + std::to_string(style));
      // The PostScript records at the zooms where a few hundred triangles survive.
      const bool ps = v.zoom == 10;
      int kept = 0;
      const Painted want = PaintReference(doc, v, ps ? dir.file("want.ps") : "", &kept);
      const Painted got = Paint(doc, v, ps ? dir.file("got.ps") : "");
      EXPECT_EQ(Differences(got.bitmap, want.bitmap), "");
      if (ps) {
        EXPECT_EQ(want.postScript.size() > 9u, kept > 0);  // more than the header and showpage
        EXPECT_EQ(got.postScript, want.postScript);
      }
      // The table reaches both ends: all kept when fitted, few or none when zoomed in.
      if (v.zoom == 1) {
        EXPECT_EQ(kept, int(list.size()));
      }
      if (v.zoom >= 1000) {
        EXPECT_LT(kept, 40);
        EXPECT_GE(kept, v.centre == inside ? 1 : 0);
      }
    }
  }
}

// A paint cut into bands of rows drawn by several threads gives the picture of one paint: the
// figures that cross a band's edge (wide stripes, arcs, lines of huge tiles) included.
TEST(Culling, APaintInBandsDrawsThePictureOfOnePaint) {
  CDrovani2Doc doc(nullptr);
  doc.ApplyLoaded(doc, 0, Deflated(Prototile::Sun, 7));
  CDrovani2Doc kite(nullptr);
  kite.InsertPrototile(Prototile::Kite);
  const View views[] = {
      {"fitted", 1, CVertex(14000, 14000)},
      {"zoom 10", 10, CVertex(14037, 13789)},
      {"zoom 300", 300, CVertex(12345.6, 9876.5)},
      {"zoom 10 mirrored both ways", 10, CVertex(14037, 13789), true, true},
      {"fitted and upside down", 1, CVertex(14000, 14000), false, true},
  };
  auto picture = [](CDrovani2Doc& d, const View& v, int threads) {
    paint::Bitmap b(kWidth, kHeight);
    b.fill(paint::kWhite);
    paint::DC dc(b);
    Map(dc, v);
    TilingPainter painter(d.Snapshot());
    if (threads == 0) painter.OnDraw(dc, {0, 0, kWidth, kHeight});
    else EXPECT_TRUE(painter.DrawInBands(dc, {0, 0, kWidth, kHeight}, threads));
    return b;
  };
  for (int style = 0; style < 4; ++style) {
    for (CDrovani2Doc* d : {&doc, &kite}) {
      Style(*d, style % 3);
      if (style == 3) {  // Conway stripes of P2 as wide as the pen gets, across many rows
        d->m_bRedConwayP2 = d->m_bGreenConwayP2 = 1;
        d->m_dStripeWidth = 100;
      }
    }
    for (const View& v : views)
      for (CDrovani2Doc* d : {&doc, &kite}) {
        SCOPED_TRACE(std::string(v.name) + ", style " + std::to_string(style) + (d == &kite ? ", one kite" : ""));
        const paint::Bitmap one = picture(*d, v, 0);
        for (int threads : {3, 8}) EXPECT_EQ(Differences(picture(*d, v, threads), one), "") << threads << " threads";
      }
  }
  // Stopped by a newer picture, every band stops.
  const std::atomic<bool> cancel{true};
  paint::Bitmap b(kWidth, kHeight);
  paint::DC dc(b);
  Map(dc, views[0]);
  TilingPainter painter(doc.Snapshot());
  painter.SetCancel(&cancel);
  EXPECT_FALSE(painter.DrawInBands(dc, {0, 0, kWidth, kHeight}, 4));
  EXPECT_TRUE(painter.Cancelled());
}

// One kite, zoomed in so far that its halves cover the window with every corner far outside it;
// and a client area that is only part of the bitmap, its margin deciding.
TEST(Culling, HugeTilesAndAClientSmallerThanTheBitmap) {
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Kite);
  doc.m_bFill = 1;
  for (const View& v :
       {View{"kite zoom 100", 100, CVertex(12000, 10000)}, View{"kite zoom 3000", 3000, CVertex(14005, 12001)},
        View{"kite zoom 3000 mirrored", 3000, CVertex(14005, 12001), true, true}}) {
    SCOPED_TRACE(v.name);
    int kept = 0;
    const Painted want = PaintReference(doc, v, "", &kept);
    const Painted got = Paint(doc, v, "");
    EXPECT_GE(kept, 1);
    EXPECT_EQ(Differences(got.bitmap, want.bitmap), "");
    EXPECT_EQ(got.bitmap.pixel(kWidth / 2, kHeight / 2), doc.m_crFill1);
  }
  // A small client area: the old rule with that client is the reference, on the same bitmap.
  doc.ApplyLoaded(doc, 0, Deflated(Prototile::Sun, 6));
  doc.m_bFill = 0;
  const View v{"zoom 20", 20, CVertex(15000, 13000)};
  const paint::Rect client{200, 150, 330, 260};
  paint::Bitmap probe(kWidth, kHeight);
  paint::DC dc(probe);
  Map(dc, v);
  TriangleList shown;
  for (const CTriangle& t : doc.Current())
    if (KeptByDeviceCorners(dc, client, t)) shown.push_back(t);
  ASSERT_GT(shown.size(), 3u);
  ASSERT_LT(shown.size(), doc.Current().size() / 4);
  CDrovani2Doc reference(nullptr);
  reference.ApplyLoaded(doc, 0, shown);
  const Painted want = Paint(reference, v, "", paint::Rect{-1000000000, -1000000000, 1000000000, 1000000000});
  const Painted got = Paint(doc, v, "", client);
  EXPECT_EQ(Differences(got.bitmap, want.bitmap), "");
}

// Slivers whose extreme corner lies a fraction of a unit on either side of each edge of the
// culling area (client plus margin), at 40 page units per pixel rounded half up with corners
// truncated toward zero, straight and mirrored: the PostScript records name the triangles drawn.
TEST(Culling, TheMarginsEdgesAreExactToTheUnit) {
  TempDir dir;
  // Straight, device x = round(x / 40) meets [-100, 799] for truncated x from -4020 to 31979;
  // mirrored, device x = 700 - round(x / 40) for x from -3979 to 32020.
  TriangleList list;
  for (double edge : {-4020.0, 31980.0, -3980.0, 32020.0})
    for (double d : {-1.5, -1.0, -0.6, -0.1, 0.0, 0.1, 0.6, 1.0, 1.5})
      for (double dir : {-1.0, 1.0}) {  // the sliver reaches away from its corner in this direction
        const double c = edge + d;
        list.emplace_back(CVertex(c, 9000), CVertex(c + dir * 600, 9000.3), CVertex(c + dir * 600, 8999.7), 0);
        list.emplace_back(CVertex(9000, c), CVertex(9000.3, c + dir * 600), CVertex(8999.7, c + dir * 600), 0);
      }
  CDrovani2Doc doc(nullptr);
  doc.m_bFill = 1;
  doc.ApplyLoaded(doc, 0, list);
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "straight");
    auto map = [&](paint::DC& dc) {
      dc.setMapMode(paint::MapMode::Anisotropic);
      dc.setWindowExt(mirrored ? -kPage : kPage, mirrored ? -kPage : kPage);
      dc.setViewportExt(700, 700);
      dc.setViewportOrg(mirrored ? 700 : 0, mirrored ? 700 : 0);
    };
    const paint::Rect client{0, 0, 700, 700};
    paint::Bitmap wantBitmap(700, 700), gotBitmap(700, 700);
    paint::DC want(wantBitmap), got(gotBitmap);
    map(want);
    map(got);
    TriangleList shown;
    for (const CTriangle& t : list)
      if (KeptByDeviceCorners(got, client, t)) shown.push_back(t);
    ASSERT_GE(list.size() - shown.size(), 24u);  // a third of the slivers at the two edges that cull
    ASSERT_GE(shown.size(), 24u);
    CDrovani2Doc reference(nullptr);
    reference.ApplyLoaded(doc, 0, shown);
    reference.RequestPostScriptExport(dir.file("want.ps"));
    TilingPainter(reference).OnDraw(want, paint::Rect{-1000000000, -1000000000, 1000000000, 1000000000});
    doc.RequestPostScriptExport(dir.file("got.ps"));
    TilingPainter(doc).OnDraw(got, client);
    EXPECT_EQ(Lines(dir.file("got.ps")), Lines(dir.file("want.ps")));
  }
}

// The runs' boxes belong to one list: a list replaced by the worker, by a load, or refilled in
// the same memory with the same count is culled on its own boxes.
TEST(Culling, ANewListIsCulledOnItsOwnBounds) {
  testing::TaskQueue queue;
  CDrovani2Doc doc(queue.Poster());
  doc.ApplyLoaded(doc, 0, Deflated(Prototile::Sun, 5));
  const View v{"zoom 40", 40, CVertex(15500, 12500)};
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    int kept = 0;
    const Painted want = PaintReference(doc, v, "", &kept);
    EXPECT_GT(kept, 0);
    EXPECT_EQ(Differences(Paint(doc, v, "").bitmap, want.bitmap), "");
  };
  check("loaded");
  ASSERT_TRUE(doc.OnDeflate());
  while (!doc.IsDeflateEnabled()) ASSERT_TRUE(queue.WaitAndRun());
  check("deflated by the worker");

  // The list just painted replaced by itself moved by (5000, 3000): the same count, the boxes of
  // the new list.
  TriangleList moved = doc.Current();
  for (CTriangle& t : moved)
    for (CVertex* p : {&t.m_A, &t.m_B, &t.m_C}) *p = CVertex(p->x + 5000, p->y + 3000);
  doc.SwapArrays();
  doc.WorkList().assign(moved.begin(), moved.end());
  doc.SwapArrays();
  ASSERT_EQ(doc.Current(), moved);
  check("refilled");
}

}  // namespace
}  // namespace drovani2
