// Picture export during a paint, read back with libpng, libjpeg and libtiff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "drovani2/postscript.h"
#include "drovani2/tiling_painter.h"
#include "testing/files.h"
#include "testing/pictures.h"
#include "testing/pixels.h"
#include "vector_exports.h"

namespace drovani2 {
namespace {

using figures::test::readJpeg;
using figures::test::readPng;
using figures::test::readTiff;
using figures::test::TempDir;

// Paints a filled kite into a 320 x 240 view and exports it under the given name.
paint::Bitmap PaintWithExport(CDrovani2Doc& doc, const std::string& path) {
  doc.InsertPrototile(Prototile::Kite);
  doc.m_bFill = 1;
  doc.m_crFill1 = Rgb(200, 40, 10);
  doc.RequestImageExport(path);
  paint::Bitmap bmp(320, 240);
  bmp.fill(paint::kWhite);
  drovani2::test::PaintFitted(doc, bmp);
  EXPECT_EQ(doc.m_bExportImage, 0);
  return bmp;
}

TEST(PictureExport, PngJpegAndTiffHoldTheViewAsPainted) {
  TempDir dir;
  struct Case {
    const char* name;
    paint::Bitmap (*read)(const std::filesystem::path&);
    int tolerance;
  };
  const Case cases[] = {{"view.png", readPng, 0},
                        {"view.tif", readTiff, 0},
                        {"view.jpg", readJpeg, 40},
                        {"view.JPEG", readJpeg, 40},
                        {"view.TIFF", readTiff, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDrovani2Doc doc(nullptr);
    const paint::Bitmap bmp = PaintWithExport(doc, dir.file(c.name));
    const paint::Bitmap pic = c.read(dir.file(c.name));
    ASSERT_EQ(pic.width(), 320);
    ASSERT_EQ(pic.height(), 240);
    int worst = 0;
    for (int y = 0; y < 240; y += 3)
      for (int x = 0; x < 320; x += 3) {
        const paint::Color want = bmp.pixel(x, y);
        const paint::Color got = pic.pixel(x, y);
        worst = std::max({worst, std::abs(paint::red(got) - paint::red(want)),
                          std::abs(paint::green(got) - paint::green(want)),
                          std::abs(paint::blue(got) - paint::blue(want))});
      }
    if (c.tolerance == 0) {
      EXPECT_EQ(worst, 0);
    }
    // A JPEG is lossy, but the fill in the middle of a kite half stays its colour.
    const paint::Color mid = pic.pixel(40 + 100, 70);
    const int tol = c.tolerance == 0 ? 0 : 24;  // chroma subsampling softens a saturated red
    EXPECT_NEAR(paint::red(mid), 200, tol);
    EXPECT_NEAR(paint::green(mid), 40, tol);
    EXPECT_NEAR(paint::blue(mid), 10, tol);
  }
}

TEST(PictureExport, OtherExtensionsWriteNothingAndFailuresAreReported) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  PaintWithExport(doc, dir.file("view.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("view.bmp")));
  PaintWithExport(doc, dir.file("noextension"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // Told to the user, with the path: an extension without a writer, a folder that is missing.
  std::string message;
  doc.SetMessageSink([&](const std::string& m) { message = m; });
  PaintWithExport(doc, dir.file("view.bmp"));
  EXPECT_EQ(message, "The picture was not written to " + dir.file("view.bmp") +
                         ": only names ending in .png, .jpg, .jpeg, .tif, .tiff or .svg can be saved as pictures.");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  message.clear();
  PaintWithExport(doc, dir.file("missing/folder/view.png"));
  EXPECT_NE(message.find(dir.file("missing/folder/view.png")), std::string::npos) << message;
  message.clear();
  PaintWithExport(doc, dir.file("view.png"));
  EXPECT_EQ(message, "");

  // The capture decides what is written (the view's picture, not the painted bitmap).
  doc.RequestImageExport(dir.file("focus.png"));
  paint::Bitmap view(50, 40), focus(30, 20);
  focus.fill(paint::rgb(1, 2, 3));
  paint::DC dc(view);
  TilingPainter(doc).OnDraw(dc, paint::Rect{0, 0, 50, 40}, [&] { return focus; });
  const paint::Bitmap pic = readPng(dir.file("focus.png"));
  ASSERT_EQ(pic.width(), 30);
  EXPECT_EQ(pic.pixel(5, 5) & 0xFFFFFF, paint::rgb(1, 2, 3) & 0xFFFFFF);
}

// The SVG picture holds the figures of the PostScript file: rsvg-convert's rendering of one equals
// ghostscript's rendering of the other.
TEST(PictureExport, SvgDrawsWhatThePostScriptFileDraws) {
  TempDir dir;
  struct Case {
    int set;
    bool fill, middles, conway;
  } cases[] = {{2, true, true, true}, {3, true, true, true}, {1, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    CDrovani2Doc doc(nullptr);
    doc.ApplyLoaded(doc, 0, test::SunTiling(3));
    doc.m_nSet = c.set;
    doc.m_bFill = c.fill;
    doc.m_bMiddleLines = c.middles;
    doc.m_bRedConwayP2 = doc.m_bGreenConwayP2 = doc.m_bRedConwayP3 = doc.m_bGreenConwayP3 = c.conway;
    doc.m_dStripeWidth = 40;  // arcs a few points wide
    const std::string ps = dir.file("view.ps"), svg = dir.file("view.svg");
    test::ExportBoth(doc, ps, svg);
    EXPECT_EQ(doc.m_bExportImage, 0);
    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_EQ(text.str().rfind("<?xml", 0), 0u);
    EXPECT_EQ(std::system(("xmllint --noout " + svg).c_str()), 0);
    if (c.conway) {
      EXPECT_NE(text.str().find(" A"), std::string::npos);
    }
    paint::Bitmap a, b;
    ASSERT_TRUE(figures::test::renderVectorPages(
        ps, svg, dir.file("page"), [](const std::string& cmd) { return std::system(cmd.c_str()); }, a, b));
    const auto [inked, far] = figures::test::inkedAndFar(a, b);
    EXPECT_GT(inked, 20000);
    EXPECT_LT(far, inked / 1000) << inked;
  }
}

std::string Output(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// A deep tiling's SVG holds a few long paths, not an element a figure (readers refuse millions),
// each d attribute short enough for librsvg. Wide stripes over the next tiles, and tiles that
// overlap, one of them turned over, are drawn as the PostScript file draws them.
TEST(PictureExport, SvgOfADeepTilingIsAFewPathsThatDrawWhatThePostScriptFileDraws) {
  TempDir dir;
  const double h = 14000 * std::sqrt(3.0) / 2;
  const TriangleList overlapping{CTriangle({6000, 4000}, {20000, 4000}, {13000, 4000 + h}, 0),
                                 CTriangle({23000, 6000 + h}, {16000, 6000}, {9000, 6000 + h}, 0)};
  struct Case {
    const char* name;
    TriangleList triangles;
    double stripe;
    bool lines;            // ghostscript draws thin lines a pixel wide: where many meet, far pixels
    long farPerMille;      // of the inked pixels, against ghostscript's rendering; 0: not compared
    std::size_t maxPaths;  // 0: a few per style and per kMaxPathData of the file
  } cases[] = {{"generation 7", test::SunTiling(7), 1, true, 0, 0},
               {"wide stripes", test::SunTiling(4), 40, false, 1, 100000},
               // ghostscript flattens the wide arc of 280 points' radius: its edge moves a pixel
               {"two tiles", overlapping, 1, false, 2, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDrovani2Doc doc(nullptr);
    doc.ApplyLoaded(doc, 0, c.triangles);
    doc.m_nSet = 3;
    doc.m_bFill = 1;
    doc.m_bBorderLines = doc.m_bMiddleLines = c.lines;
    doc.m_dStripeWidth = c.stripe;
    doc.m_crFill1 = doc.m_crFill2 = Rgb(200, 40, 10);
    doc.m_bRedConwayP2 = doc.m_bGreenConwayP2 = doc.m_bRedConwayP3 = doc.m_bGreenConwayP3 = 1;
    const std::string ps = dir.file("deep.ps"), svg = dir.file("deep.svg");
    test::ExportBoth(doc, ps, svg);
    EXPECT_EQ(doc.m_bExportImage, 0);
    EXPECT_EQ(doc.m_bExportPostScript, 0);
    ASSERT_EQ(std::system(("xmllint --noout " + svg).c_str()), 0);
    const std::string count = Output("xmllint --xpath 'count(//*[local-name()=\"path\"])' " + svg);
    const std::size_t paths = count.empty() ? 0 : std::stoul(count);
    EXPECT_GT(paths, 0u);
    EXPECT_LE(paths, c.maxPaths ? c.maxPaths : 20 + std::filesystem::file_size(svg) / (SvgWriter::kMaxPathData / 2));
    std::ifstream in(svg);
    std::size_t longest = 0;
    for (std::string line; std::getline(in, line);) longest = std::max(longest, line.size());
    EXPECT_LE(longest, SvgWriter::kMaxPathData + 200);  // the data and its element's start
    if (!c.farPerMille) continue;
    paint::Bitmap a, b;
    ASSERT_TRUE(figures::test::renderVectorPages(
        ps, svg, dir.file("page"), [](const std::string& cmd) { return std::system(cmd.c_str()); }, a, b));
    const auto [inked, far] = figures::test::inkedAndFar(a, b);
    EXPECT_GT(inked, 20000);
    EXPECT_LT(far, inked * c.farPerMille / 1000) << inked;
  }
}

// Pixels where some channel is at least half-way from white to none: the strong ink of a line.
long StrongPixels(const paint::Bitmap& b) {
  long n = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const std::uint32_t c = b.rgbRow(y)[x];
      if (std::min({c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu}) < 128) ++n;
    }
  return n;
}

// The thinnest lines of both files (PostScript's zero width: the thin stripes' arcs, the borders and
// middle lines) are as strong in the SVG as in the PostScript file at the page's size and at twice
// it, and lie where the PostScript file draws them.
TEST(PictureExport, ThinLinesAreAsStrongInSvgAsInPostScriptAtOnceAndTwiceThePagesSize) {
  TempDir dir;
  struct Case {
    const char* name;
    bool arcs, lines;
  } cases[] = {{"arcs", true, false}, {"borders and middle lines", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDrovani2Doc doc(nullptr);
    doc.ApplyLoaded(doc, 0, test::SunTiling(5));
    doc.m_bFill = 0;
    doc.m_bBorderLines = doc.m_bMiddleLines = c.lines;
    doc.m_bRedConwayP2 = doc.m_bGreenConwayP2 = doc.m_bRedConwayP3 = doc.m_bGreenConwayP3 = c.arcs;
    ASSERT_LT(TilingPainter::StripePenWidth(doc.Current().front(), doc.m_dStripeWidth), 40);  // zero points
    const std::string ps = dir.file("thin.ps"), svg = dir.file("thin.svg");
    test::ExportBoth(doc, ps, svg);
    for (int dpi : {72, 144}) {
      SCOPED_TRACE(dpi);
      paint::Bitmap a, b;
      ASSERT_TRUE(figures::test::renderVectorPages(
          ps, svg, dir.file("thin"), [](const std::string& cmd) { return std::system(cmd.c_str()); }, a, b, dpi));
      const long fromPs = StrongPixels(a), fromSvg = StrongPixels(b);
      EXPECT_GT(fromPs, 10000 * dpi / 72);
      EXPECT_GE(fromSvg, fromPs / 2);
      EXPECT_LE(fromSvg, fromPs * 2);
      // at the page's size both lines cover about a pixel: the same pixels
      if (dpi == 72) {
        const figures::test::Ink ink = figures::test::inkOf(a, b);
        EXPECT_LT(double(ink.oneOnly) / double(ink.a), 0.2) << ink.oneOnly << " of " << ink.a;
      }
    }
  }
}

}  // namespace
}  // namespace drovani2
