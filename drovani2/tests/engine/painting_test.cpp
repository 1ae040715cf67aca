// The paint: P1, P2 and P3 on pixels, Conway arcs, culling, and the PostScript file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drovani2/tiling_painter.h"
#include "geometry_check.h"
#include "postscript_lines.h"
#include "task_queue.h"
#include "testing/files.h"
#include "testing/pixels.h"

namespace drovani2 {
namespace {

using figures::test::TempDir;

constexpr paint::Color kWhite = paint::kWhite;

// The zoom view's mapping: the page in a square of side `size` device pixels at (x0, y0).
struct Canvas {
  paint::Bitmap bitmap;
  paint::DC dc;
  paint::Rect client;
  Canvas(int w, int h, int size, int x0 = 0, int y0 = 0, int pageUnits = 28000)
      : bitmap(w, h), dc(bitmap), client{0, 0, w, h} {
    bitmap.fill(kWhite);
    dc.setMapMode(paint::MapMode::Anisotropic);
    dc.setWindowExt(pageUnits, pageUnits);
    dc.setViewportExt(size, size);
    dc.setViewportOrg(x0, y0);
  }
  paint::PointD Dev(const CVertex& v) const { return dc.toDevice({double(int(v.x)), double(int(v.y))}); }
  int Count(paint::Color c) const { return figures::test::countColour(bitmap, c); }
};

double SegDist(paint::PointD p, paint::PointD a, paint::PointD b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool GhostscriptRenders(const std::string& path, std::string* log = nullptr) {
  const std::string out = path + ".gs.txt";
  const std::string cmd = "gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=nullpage '" + path + "' > '" + out + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  if (log) *log = ss.str();
  return rc == 0 && ss.str().find("Error") == std::string::npos;
}

struct Figure {  // a parsed line record
  double x1, y1, x2, y2;
  double Length() const { return std::hypot(x2 - x1, y2 - y1); }
};
std::vector<Figure> LineRecords(const std::vector<std::string>& lines) {
  std::vector<Figure> out;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] != "0.1 setlinewidth") continue;
    Figure f{};
    std::sscanf(lines[i + 1].c_str(), "%lf %lf m", &f.x1, &f.y1);
    std::sscanf(lines[i + 2].c_str(), "%lf %lf l", &f.x2, &f.y2);
    out.push_back(f);
  }
  return out;
}

TEST(Painting, NewDocumentShowsP2BorderLinesOnTheirPixels) {
  CDrovani2Doc doc(nullptr);
  ASSERT_TRUE(doc.OnNewDocument(4096));  // the kite
  Canvas cv(700, 700, 700);              // 40 page units per pixel
  TilingPainter(doc).OnDraw(cv.dc, cv.client);
  const TriangleList& k = doc.Current();
  const paint::PointD a = cv.Dev(k[0].m_A), b = cv.Dev(k[0].m_B), c = cv.Dev(k[0].m_C), c2 = cv.Dev(k[1].m_C);
  EXPECT_EQ(cv.bitmap.pixel(350, 100), paint::kBlack);  // the tip B (first pixel of B to C)
  EXPECT_EQ(cv.bitmap.pixel(184, 329), paint::kBlack);  // C: 7342 / 40 = 183.55, 13163 / 40 = 329.1
  EXPECT_EQ(cv.bitmap.pixel(350, 250), kWhite);         // the axis is a middle line: off
  EXPECT_EQ(cv.bitmap.pixel(300, 300), kWhite);         // no fill
  int black = 0;
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 700; ++x) {
      const paint::Color px = cv.bitmap.pixel(x, y);
      if (px == kWhite) continue;
      ASSERT_EQ(px, paint::kBlack);
      ++black;
      const paint::PointD p{double(x), double(y)};
      const double d = std::min({SegDist(p, b, c), SegDist(p, c, a), SegDist(p, b, c2), SegDist(p, c2, a)});
      ASSERT_LE(d, 1.0) << x << "," << y;
    }
  // Every sample of the four sides has its pixel.
  for (auto [p, q] : {std::pair{b, c}, {c, a}, {b, c2}, {c2, a}})
    for (int i = 1; i < 20; ++i) {
      const double x = p.x + (q.x - p.x) * i / 20, y = p.y + (q.y - p.y) * i / 20;
      bool found = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          found |= cv.bitmap.pixel(int(x + 0.5) + dx, int(y + 0.5) + dy) == paint::kBlack;
      EXPECT_TRUE(found) << x << "," << y;
    }
  EXPECT_GT(black, 4 * 150);
}

TEST(Painting, FillsAndDottedMiddleLines) {
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Kite);
  doc.m_bFill = 1;
  doc.m_bMiddleLines = 1;
  Canvas cv(700, 700, 700);
  TilingPainter(doc).OnDraw(cv.dc, cv.client);
  EXPECT_EQ(cv.bitmap.pixel(300, 300), doc.m_crFill1);
  EXPECT_EQ(cv.bitmap.pixel(400, 300), doc.m_crFill1);
  // The axis x = 350 from B (y 100) to A (y 383): dotted, so every other pixel is black.
  int dark = 0, light = 0;
  for (int y = 110; y < 370; ++y) (cv.bitmap.pixel(350, y) == paint::kBlack ? dark : light)++;
  EXPECT_NEAR(dark, light, 4);

  doc.InsertPrototile(Prototile::Dart);
  doc.m_bBorderLines = 0;
  doc.m_bMiddleLines = 0;
  Canvas dv(700, 700, 700);
  TilingPainter(doc).OnDraw(dv.dc, dv.client);
  EXPECT_EQ(dv.Count(paint::kBlack), 0);
  EXPECT_EQ(dv.bitmap.pixel(350 + 8, 420), doc.m_crFill2);
  EXPECT_GT(dv.Count(doc.m_crFill2), 1000);
}

// The Conway arcs of both halves of a tile stay inside their own half's corner at their centre.
TEST(Painting, ConwayArcsBendInsideTheirCorners) {
  struct Arc {
    int set;
    int CDrovani2Doc::*sw;
    paint::Color CDrovani2Doc::*colour;
  };
  const Arc arcs[] = {{2, &CDrovani2Doc::m_bRedConwayP2, &CDrovani2Doc::m_crRedP2},
                      {2, &CDrovani2Doc::m_bGreenConwayP2, &CDrovani2Doc::m_crGreenP2},
                      {3, &CDrovani2Doc::m_bRedConwayP3, &CDrovani2Doc::m_crRedP3},
                      {3, &CDrovani2Doc::m_bGreenConwayP3, &CDrovani2Doc::m_crGreenP3}};
  for (Prototile tile : {Prototile::Kite, Prototile::Dart}) {
    for (const Arc& arc : arcs) {
      CDrovani2Doc doc(nullptr);
      doc.InsertPrototile(tile);
      doc.m_nSet = arc.set;
      doc.m_bBorderLines = 0;
      doc.*arc.sw = 1;
      doc.m_dStripeWidth = 0;  // one-pixel arcs
      Canvas cv(1400, 1400, 1400);
      TilingPainter(doc).OnDraw(cv.dc, cv.client);
      const paint::Color colour = doc.*arc.colour;
      const int n = cv.Count(colour);
      EXPECT_GT(n, 40) << int(tile) << " " << arc.set;
      // Every coloured pixel lies inside the tile (the union of its two halves), within a pixel.
      int outside = 0;
      for (int y = 0; y < 1400; ++y)
        for (int x = 0; x < 1400; ++x) {
          if (cv.bitmap.pixel(x, y) != colour) continue;
          bool inside = false;
          for (const CTriangle& t : doc.Current()) {
            const paint::PointD a = cv.Dev(t.m_A), b = cv.Dev(t.m_B), c = cv.Dev(t.m_C);
            const paint::PointD p{double(x), double(y)};
            auto side = [&](paint::PointD u, paint::PointD v) {
              return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
            };
            const double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
            const bool in = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
            inside |= in || std::min({SegDist(p, a, b), SegDist(p, b, c), SegDist(p, c, a)}) <= 1.5;
          }
          outside += !inside;
        }
      EXPECT_EQ(outside, 0) << "tile " << int(tile) << ", set " << arc.set << ": " << n << " pixels";
    }
  }
}

TEST(Painting, StripePenWidthComesFromTheFirstTriangle) {
  const CTriangle t(CVertex(0, 0), CVertex(7000, 0), CVertex(100, 100), 0);
  EXPECT_EQ(TilingPainter::StripePenWidth(t, 1.0), 46);
  EXPECT_EQ(TilingPainter::StripePenWidth(t, 30.0), 1400);
  EXPECT_EQ(TilingPainter::StripePenWidth(t, 0.1), 4);
}

TEST(Painting, ALargeTileWithAllCornersOffScreenIsStillDrawn) {
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Kite);
  doc.m_bFill = 1;
  // Zoomed in 100 times on the page point (12000, 10000), deep inside the left half.
  const int size = 700 * 100;
  Canvas cv(700, 700, size, 350 - 12000 * size / 28000, 350 - 10000 * size / 28000);
  TilingPainter(doc).OnDraw(cv.dc, cv.client);
  EXPECT_EQ(cv.bitmap.pixel(350, 350), doc.m_crFill1);
  EXPECT_EQ(cv.Count(doc.m_crFill1), 700 * 700);
}

TEST(Painting, P3RhombsHaveEqualSides) {
  TempDir dir;
  for (Prototile tile : {Prototile::Sun, Prototile::Star, Prototile::Queen}) {
    CDrovani2Doc doc(nullptr);
    doc.InsertPrototile(tile);
    TriangleList g1;
    DeflateAll(doc.Current(), g1);
    doc.ApplyLoaded(doc, doc.CurrentIndex(), g1);
    doc.m_nSet = 3;
    doc.RequestPostScriptExport(dir.file("p3.ps"));
    // One device unit per page unit, so the split points are not snapped to coarse pixels.
    Canvas cv(700, 700, 28000);
    TilingPainter(doc).OnDraw(cv.dc, paint::Rect{0, 0, 28000, 28000});
    const double side = testing::Dist(g1[0].m_C, g1[0].m_A) * 0.02;
    const auto lines = LineRecords(Lines(dir.file("p3.ps")));
    ASSERT_GT(lines.size(), 20u);
    // In the kite halves M sits at 1/phi^2 of AB, so B-M, M-C and C-A are all one rhomb side;
    // the dart halves draw B-A and A-C, which are sides too.
    // (1 % apart with M at 40.45 %; whole-unit corners cost at most 0.03 points here.)
    for (const Figure& f : lines) ASSERT_NEAR(f.Length(), side, 0.05) << int(tile);
  }
}

TEST(Painting, P1LinesAreAllOneEdgeLong) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Jack);
  doc.m_nSet = 1;
  doc.m_bFill = 1;
  doc.RequestPostScriptExport(dir.file("p1.ps"));
  Canvas cv(700, 700, 28000);
  TilingPainter(doc).OnDraw(cv.dc, paint::Rect{0, 0, 28000, 28000});
  const auto all = Lines(dir.file("p1.ps"));
  const auto lines = LineRecords(all);
  // Kites give two lines, darts one: 6 kite halves and 4 dart halves.
  ASSERT_EQ(lines.size(), 6u * 2 + 4u);
  const double edge = 7000 * 0.02 * std::sin(M_PI / 5);  // s sin 36
  for (const Figure& f : lines) EXPECT_NEAR(f.Length(), edge, 0.05);
  // Two fill polygons per triangle, both colours used.
  int polygons = 0;
  for (const auto& l : all) polygons += l.find("setrgbcolor fill") != std::string::npos;
  EXPECT_EQ(polygons, 20);
  EXPECT_TRUE(GhostscriptRenders(dir.file("p1.ps")));
  Canvas small(700, 700, 700);
  TilingPainter(doc).OnDraw(small.dc, small.client);
  EXPECT_GT(small.Count(doc.m_crFill1), 1000);
  EXPECT_GT(small.Count(doc.m_crFill2), 1000);
}

// A vector file is read at any scale: at the view fitted to the page the split points of P1 and
// P3 must come from the exact corners, not from the pixels they are drawn on.
TEST(PostScript, FittedViewWritesExactSplitPoints) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Sun);
  TriangleList list = doc.Current(), next;
  for (int g = 0; g < 8; ++g) {
    DeflateAll(list, next);
    list.swap(next);
  }
  doc.ApplyLoaded(doc, 0, list);
  // P3: every border line is a rhomb side; P1: every line is one edge.
  for (int set : {3, 1}) {
    SCOPED_TRACE(set);
    doc.m_nSet = set;
    Canvas plain(1024, 768, 768, 128, 0);
    TilingPainter(doc).OnDraw(plain.dc, plain.client);
    doc.RequestPostScriptExport(dir.file("fitted.ps"));
    Canvas cv(1024, 768, 768, 128, 0);
    TilingPainter(doc).OnDraw(cv.dc, cv.client);
    const auto shown = cv.bitmap.rgbPixels(), alone = plain.bitmap.rgbPixels();
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), alone.begin(), alone.end())) << "the screen must not change";
    const auto lines = testing::ReadPsSegments(dir.file("fitted.ps"));
    ASSERT_GT(lines.size(), 10000u);
    double lo = 1e300, hi = 0;
    for (const auto& l : lines) lo = std::min(lo, l.Length()), hi = std::max(hi, l.Length());
    // Six decimals put each end within 5e-7 points, so two lengths can differ by 2.9e-6 points:
    // 1e-6 of a P3 side (about 3 points here); P1's edges are shorter.
    if (set == 3) EXPECT_LT(hi / lo - 1, 1e-6) << lo << " to " << hi << " points";
    else EXPECT_LT(hi - lo, 2.9e-6) << lo << " to " << hi << " points";
    EXPECT_TRUE(GhostscriptRenders(dir.file("fitted.ps")));
  }
}

TEST(PostScript, KiteFileMatchesTheRecordsLineByLine) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Kite);
  doc.m_crBorder = Rgb(255, 0, 51);
  doc.RequestPostScriptExport(dir.file("kite.PS"));
  EXPECT_EQ(doc.m_strExportExt, "ps");
  Canvas cv(700, 700, 700);
  TilingPainter painter(doc);
  painter.OnDraw(cv.dc, cv.client);
  EXPECT_EQ(doc.m_bExportPostScript, 0);
  const std::vector<std::string> want = {
      "%!PS-Adobe-2.0", "/m {newpath moveto} bind def", "/l {lineto} bind def", "/cp {closepath} bind def",
      "/s {stroke} bind def", "/sg {setgray} bind def", "/sc {setrgbcolor} bind def", "a4",
      // triangle 1: B to C, C to A
      "0.1 setlinewidth", "280.000000 762.000000 m", "146.840000 578.740000 l", "cp",
      "1.000000 0.000000 0.200000 setrgbcolor", "s", "0.1 setlinewidth", "146.840000 578.740000 m",
      "280.000000 535.480000 l", "cp", "1.000000 0.000000 0.200000 setrgbcolor", "s",
      // triangle 2, the mirror half
      "0.1 setlinewidth", "280.000000 762.000000 m", "413.160000 578.740000 l", "cp",
      "1.000000 0.000000 0.200000 setrgbcolor", "s", "0.1 setlinewidth", "413.160000 578.740000 m",
      "280.000000 535.480000 l", "cp", "1.000000 0.000000 0.200000 setrgbcolor", "s", "showpage"};
  EXPECT_EQ(Lines(dir.file("kite.PS")), want);
  std::string log;
  EXPECT_TRUE(GhostscriptRenders(dir.file("kite.PS"), &log)) << log;

  // A second paint does not write the file again.
  std::remove(dir.file("kite.PS").c_str());
  painter.OnDraw(cv.dc, cv.client);
  EXPECT_FALSE(std::filesystem::exists(dir.file("kite.PS")));
}

TEST(PostScript, PageMappingAndArcAngles) {
  TempDir dir;
  PostScriptWriter ps;
  ASSERT_NO_THROW(ps.Open(dir.file("a.ps")));
  ps.Line(CVertex(0, 0), CVertex(28000, 28000), 0);
  ASSERT_NO_THROW(ps.Finish());
  const auto lines = Lines(dir.file("a.ps"));
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[9], "0.000000 842.000000 m");
  EXPECT_EQ(lines[10], "560.000000 282.000000 l");

  const CVertex k1(900, 1100), k2(1100, 900);  // centre (1000, 1000)
  EXPECT_DOUBLE_EQ(PostScriptWriter::ArcAngle(k1, k2, CVertex(1500, 1000)), 0);
  EXPECT_DOUBLE_EQ(PostScriptWriter::ArcAngle(k1, k2, CVertex(1000, 400)), 90);  // up on the screen
  EXPECT_DOUBLE_EQ(PostScriptWriter::ArcAngle(k1, k2, CVertex(300, 1000)), 180);
  EXPECT_DOUBLE_EQ(PostScriptWriter::ArcAngle(k1, k2, CVertex(1000, 1700)), 270);
  EXPECT_NEAR(PostScriptWriter::ArcAngle(k1, k2, CVertex(1100, 900)), 45, 1e-9);
  EXPECT_NEAR(PostScriptWriter::ArcAngle(k1, k2, CVertex(900, 900)), 135, 1e-9);
  EXPECT_NEAR(PostScriptWriter::ArcAngle(k1, k2, CVertex(900, 1100)), 225, 1e-9);
  EXPECT_NEAR(PostScriptWriter::ArcAngle(k1, k2, CVertex(1100, 1100)), 315, 1e-9);
  EXPECT_EQ(PostScriptWriter::ArcAngle(k1, k2, CVertex(1000, 1000)), 0);  // no direction: no NaN
}

TEST(PostScript, FillOnlyConwayArcsCullingAndDegenerateTriangles) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Sun);
  TriangleList list = doc.Current();
  list.push_back(CTriangle(CVertex(27990, 100), CVertex(27990, 100), CVertex(27990, 100), 0));  // degenerate
  list.push_back(CTriangle(CVertex(100, 27900), CVertex(300, 27900), CVertex(200, 27700), 1));  // off screen
  doc.ApplyLoaded(doc, 0, list);
  doc.m_bBorderLines = 0;
  doc.m_bFill = 1;
  doc.RequestPostScriptExport(dir.file("fill.ps"));
  // The window shows the page's upper-right part only: y from 0 to 14000 (plus the margin).
  Canvas cv(700, 350, 700);
  TilingPainter(doc).OnDraw(cv.dc, cv.client);
  auto lines = Lines(dir.file("fill.ps"));
  int fills = 0, others = 0;
  for (const auto& l : lines) {
    fills += l.find("setrgbcolor fill") != std::string::npos;
    others += l.ends_with(" setrgbcolor");
  }
  EXPECT_EQ(fills, 11);  // the sun and the degenerate triangle; not the one outside the window
  EXPECT_EQ(others, 0);
  EXPECT_TRUE(GhostscriptRenders(dir.file("fill.ps")));

  // All Conway arcs on: the degenerate triangle gives no arc and nothing is NaN.
  doc.m_bFill = 0;
  doc.m_bRedConwayP2 = doc.m_bGreenConwayP2 = doc.m_bRedConwayP3 = doc.m_bGreenConwayP3 = 1;
  doc.m_nSet = 3;
  doc.RequestPostScriptExport(dir.file("arcs.ps"));
  Canvas cv2(700, 350, 700);
  TilingPainter(doc).OnDraw(cv2.dc, cv2.client);
  lines = Lines(dir.file("arcs.ps"));
  int arcs = 0;
  for (const auto& l : lines) {
    arcs += l.size() > 4 && l.compare(l.size() - 4, 4, " arc") == 0;
    EXPECT_EQ(l.find("nan"), std::string::npos) << l;
  }
  EXPECT_EQ(arcs, 10 * 6);  // six arcs per kite half of the sun
  // Stripe pens 1 % of AB: 7000 * phi / 150 = 75 units, written as 75 / 40 = 1.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "1 setlinewidth"), lines.end());
  std::string log;
  EXPECT_TRUE(GhostscriptRenders(dir.file("arcs.ps"), &log)) << log;
}

TEST(PostScript, UnwritableFileIsReportedAndThePaintGoesOn) {
  CDrovani2Doc doc(nullptr);
  std::string message;
  doc.SetMessageSink([&](const std::string& m) { message = m; });
  doc.InsertPrototile(Prototile::Ace);
  doc.RequestPostScriptExport("/nonexistent-folder/x.ps");
  Canvas cv(700, 700, 700);
  TilingPainter(doc).OnDraw(cv.dc, cv.client);
  EXPECT_EQ(doc.m_bExportPostScript, 0);
  EXPECT_NE(message.find("/nonexistent-folder/x.ps"), std::string::npos);
  EXPECT_GT(cv.Count(paint::kBlack), 100);
  // The lock was released: another thread (a finishing worker) can take it.
  bool locked = false;
  std::thread([&] {
    auto lock = doc.Lock();
    locked = true;
  }).join();
  EXPECT_TRUE(locked);
}

TEST(PostScript, AnExportReplacesTheOldFileOnlyWhenComplete) {
  TempDir dir;
  const std::string path = dir.file("old.ps");
  figures::test::writeFile(path, "old\n");
  {
    PostScriptWriter ps;
    ASSERT_NO_THROW(ps.Open(path));
    ps.Line(CVertex(0, 0), CVertex(100, 100), 0);
    EXPECT_EQ(Lines(path), std::vector<std::string>{"old"});  // still the old file while writing
  }  // abandoned halfway (a paint that could not finish): nothing replaces the old file
  EXPECT_EQ(Lines(path), std::vector<std::string>{"old"});
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);  // and no temporary file is left behind

  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Kite);
  doc.RequestPostScriptExport(path);
  Canvas cv(100, 100, 100);
  TilingPainter(doc).OnDraw(cv.dc, cv.client);
  const auto lines = Lines(path);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "%!PS-Adobe-2.0");
  EXPECT_EQ(lines.back(), "showpage");
}

TEST(Painting, EmptyTilingDrawsNothingAndCompletesExports) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  doc.ClearTiling();
  doc.RequestPostScriptExport(dir.file("e.ps"));
  Canvas cv(100, 100, 100);
  TilingPainter(doc).OnDraw(cv.dc, cv.client);
  EXPECT_EQ(cv.Count(kWhite), 100 * 100);
  const auto lines = Lines(dir.file("e.ps"));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines.back(), "showpage");
  EXPECT_TRUE(GhostscriptRenders(dir.file("e.ps")));
}

// A paint asked to stop leaves its bitmap unfinished and says so; one with an export pending, or
// without the flag set, draws everything.
TEST(Painting, ACancelledPaintStopsEarlyUnlessAnExportIsPending) {
  TempDir dir;
  testing::TaskQueue queue;
  CDrovani2Doc doc(queue.Poster());
  ASSERT_TRUE(doc.OnNewDocument(0));
  doc.InsertPrototile(Prototile::Sun);
  for (int g = 0; g < 5; ++g) {  // 1440 triangles: more than one stretch between two looks at the flag
    ASSERT_TRUE(doc.OnDeflate());
    while (!doc.IsDeflateEnabled()) ASSERT_TRUE(queue.WaitAndRun());
  }
  ASSERT_EQ(doc.CurrentCount(), 1440u);
  auto paint = [&](bool cancel, int& ink) {
    Canvas cv(400, 400, 400);
    std::atomic<bool> flag{cancel};
    TilingPainter painter(doc);
    painter.SetCancel(&flag);
    painter.OnDraw(cv.dc, cv.client);
    ink = 400 * 400 - cv.Count(kWhite);
    return painter.Cancelled();
  };
  int full = 0, stopped = 0, exported = 0;
  EXPECT_FALSE(paint(false, full));
  EXPECT_TRUE(paint(true, stopped));
  EXPECT_LT(stopped, full);
  EXPECT_GT(stopped, 0);  // the first stretch is drawn
  doc.RequestImageExport(dir.file("c.png"));
  EXPECT_FALSE(paint(true, exported));
  EXPECT_EQ(exported, full);
  EXPECT_EQ(doc.m_bExportImage, 0);
  doc.RequestPostScriptExport(dir.file("c.ps"));
  EXPECT_FALSE(paint(true, exported));
  EXPECT_EQ(exported, full);
  EXPECT_EQ(Lines(dir.file("c.ps")).back(), "showpage");
}

}  // namespace
}  // namespace drovani2
